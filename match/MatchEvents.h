// Wire payloads of the match controller's events (172, 175 to 179): how each is written and
// read back. The die-roll and pawn-move texts belong to the rules (rules/MovePayloads.h).
// Receivers never trust a payload: every parser returns nothing for missing fields or numbers
// that are not plain decimal, and the caller drops the event with one log line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/EnumPhoton.h"
#include "platform/Realtime.h"

namespace ludo::events {

// The events that speak for a seat's turn: queued under the seat they name and judged by who
// plays that seat at that point of the room's stream.
constexpr bool isTurnEvent(int c) {
    return c == code(EnumGame::DiceRoll) || c == code(EnumGame::PawnMove) ||
           c == code(EnumPhoton::NextPlayerTurn) || c == code(EnumPhoton::FinishedGame);
}

struct ChatMessage {
    std::string message;  // may itself contain ';' (";D")
    std::string senderId;
};

struct ChatEmoji {
    int emojiIndex = 0;
    std::string senderId;
};

struct AddFriend {
    std::string senderId;
    std::string senderName;
    std::string addedId;
};

// Plain decimal: digits only (no sign, no spaces, no grouping), fits in 32 bits.
std::optional<int> parseInt(std::string_view text);

// Splits on ';' keeping empty fields ("a;;b" gives three fields).
std::vector<std::string_view> splitFields(std::string_view text);

EventPayload encode(const ChatMessage& e);
EventPayload encode(const ChatEmoji& e);
EventPayload encode(const AddFriend& e);
EventPayload encodeNextPlayerTurn(int playerIndex);
EventPayload encodeFinishedGame(const std::string& playerId);
EventPayload encodeReadyToPlay();
// The device that played a cut-off player's seat gives it back to him: the payload is the
// seat's player index. Devices that do not know the code ignore it.
inline constexpr int kSeatReturnedCode = 180;
// The device that plays a departed player's seat for him places his departure: after its last
// move for him, where every device applies it. Same payload.
inline constexpr int kSeatDepartedCode = 181;
EventPayload encodeSeatReturned(int playerIndex);
std::optional<int> parseSeatReturned(const EventPayload& payload);

std::optional<ChatMessage> parseChatMessage(const EventPayload& payload);
std::optional<ChatEmoji> parseChatEmoji(const EventPayload& payload);
std::optional<AddFriend> parseAddFriend(const EventPayload& payload);
// 172 carries the integer itself; a decimal text is accepted as well.
std::optional<int> parseNextPlayerTurn(const EventPayload& payload);
// 178 carries the finished player's id; an empty id is refused.
std::optional<std::string> parseFinishedGame(const EventPayload& payload);

// An emoji index beyond the picture table shows the last picture; -1 for an empty table.
int clampEmojiIndex(int index, int tableSize);

}  // namespace ludo::events
