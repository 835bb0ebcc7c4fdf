// Event codes of the match protocol: room and turn signals, and the rules' own events.
// Devices never exchange board state; these codes are all they say to each other.
#pragma once

namespace ludo {

enum class EnumPhoton : int {
    BeginPrivateGame = 171,
    NextPlayerTurn = 172,
    StartWithBots = 173,
    StartGame = 174,
    SendChatMessage = 175,
    SendChatEmojiMessage = 176,
    AddFriend = 177,
    FinishedGame = 178,
    ReadyToPlay = 179,
};

enum class EnumGame : int {
    DiceRoll = 50,
    PawnMove = 51,
    PawnRemove = 52,
};

constexpr int code(EnumPhoton e) { return static_cast<int>(e); }
constexpr int code(EnumGame e) { return static_cast<int>(e); }

}  // namespace ludo
