// Wire payloads of the match events: how each code's payload is written and read back.
// Receivers never trust a payload: every parser returns nothing for missing fields or numbers
// that are not plain decimal, and the caller drops the event with one log line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Realtime.h"

namespace ludo::events {

struct DiceRoll {
    int value = 0;        // 1..6
    int playerIndex = 0;  // the current player whose die rolled
};

struct PawnMove {
    int pawnIndex = 0;    // 0..3 within the player's pawns
    int playerIndex = 0;  // the current player
    int steps = 0;        // the full die value, before halving for a joint
};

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

// Plain decimal: optional leading '-', digits only, fits in 32 bits. Anything else is refused.
std::optional<int> parseInt(std::string_view text);

// Splits on ';' keeping empty fields ("a;;b" gives three fields).
std::vector<std::string_view> splitFields(std::string_view text);

EventPayload encode(const DiceRoll& e);
EventPayload encode(const PawnMove& e);
EventPayload encode(const ChatMessage& e);
EventPayload encode(const ChatEmoji& e);
EventPayload encode(const AddFriend& e);
EventPayload encodeNextPlayerTurn(int playerIndex);
EventPayload encodeFinishedGame(const std::string& playerId);
EventPayload encodeReadyToPlay();

std::optional<DiceRoll> parseDiceRoll(const EventPayload& payload);
std::optional<PawnMove> parsePawnMove(const EventPayload& payload);
std::optional<ChatMessage> parseChatMessage(const EventPayload& payload);
std::optional<ChatEmoji> parseChatEmoji(const EventPayload& payload);
std::optional<AddFriend> parseAddFriend(const EventPayload& payload);
// 172 carries the integer itself; a decimal text is accepted as well.
std::optional<int> parseNextPlayerTurn(const EventPayload& payload);
// 178 carries the finished player's id; an empty id is refused.
std::optional<std::string> parseFinishedGame(const EventPayload& payload);

// An emoji index beyond the picture table shows the last picture; a negative one the first.
int clampEmojiIndex(int index, int tableSize);

}  // namespace ludo::events
