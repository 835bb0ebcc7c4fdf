// Event payloads as a peer sends them: every parser of the match and board events gets the same
// payload. Whatever a parser accepts must survive being written again and read back, because
// that is what the next device in the room does with it.
//
// Input: 'N' alone is the empty payload, 'I' and four bytes an integer payload, anything else
// is a text payload of the whole input.
#include <string>

#include "match/MatchEvents.h"
#include "rules/MovePayloads.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;

namespace {

// Turns a fuzz input into one EventPayload and hands it to three groups of checks: dice and pawn
// events, the other match events, and the field helpers beneath them. Parsers may refuse a
// payload; what they accept is written, parsed again and compared field by field or as a whole. A
// broken property aborts the process through LUDO_FUZZ_CHECK. The groups only read the payload, so
// their order does not matter.
EventPayload payloadFrom(const std::uint8_t* data, std::size_t size) {
    if (size == 1 && data[0] == 'N') return EventPayload{};
    if (size == 5 && data[0] == 'I') {
        // The reader starts after the 'I' and takes the high byte first: bytes 0, 0, 1, 2 give
        // 258.
        fuzz::Input in(data + 1, 4);
        return EventPayload{in.int32()};
    }
    return EventPayload{std::string(fuzz::asText(data, size))};
}

void boardEvents(const EventPayload& payload) {
    std::string reason;
    if (auto roll = parseDiceRoll(payload, &reason)) {
        LUDO_FUZZ_CHECK(roll->value >= 0 && roll->player >= 0);
        auto again = parseDiceRoll(formatDiceRoll(roll->value, roll->player));
        LUDO_FUZZ_CHECK(again && again->value == roll->value && again->player == roll->player);
    } else {
        // A refusal has to say why.
        LUDO_FUZZ_CHECK(!reason.empty());
    }
    // Without this, a reason left by the dice parser would hide a pawn parser that refuses without
    // giving one.
    reason.clear();
    if (auto move = parsePawnMove(payload, &reason)) {
        LUDO_FUZZ_CHECK(move->pawn >= 0 && move->player >= 0 && move->steps >= 0);
        auto again = parsePawnMove(formatPawnMove(move->pawn, move->player, move->steps));
        LUDO_FUZZ_CHECK(again && again->pawn == move->pawn && again->player == move->player &&
                        again->steps == move->steps);
    } else {
        LUDO_FUZZ_CHECK(!reason.empty());
    }
}

void matchEvents(const EventPayload& payload) {
    if (auto chat = events::parseChatMessage(payload)) {
        LUDO_FUZZ_CHECK(!chat->senderId.empty() && chat->senderId.find(';') == std::string::npos);
        auto again = events::parseChatMessage(events::encode(*chat));
        LUDO_FUZZ_CHECK(again && again->message == chat->message && again->senderId == chat->senderId);
    }
    if (auto emoji = events::parseChatEmoji(payload)) {
        LUDO_FUZZ_CHECK(emoji->emojiIndex >= 0);
        auto again = events::parseChatEmoji(events::encode(*emoji));
        LUDO_FUZZ_CHECK(again && again->emojiIndex == emoji->emojiIndex && again->senderId == emoji->senderId);
        // An accepted index has no upper limit here, so it is clamped to the table that shows it.
        // A table of 7 allows 0 to 6, a table of 1 only 0, and an empty table gives -1.
        for (int table : {0, 1, 7}) {
            int shown = events::clampEmojiIndex(emoji->emojiIndex, table);
            LUDO_FUZZ_CHECK(table == 0 ? shown == -1 : (shown >= 0 && shown < table));
        }
    }
    if (auto friendRequest = events::parseAddFriend(payload)) {
        auto again = events::parseAddFriend(events::encode(*friendRequest));
        LUDO_FUZZ_CHECK(again && again->senderId == friendRequest->senderId &&
                        again->senderName == friendRequest->senderName &&
                        again->addedId == friendRequest->addedId);
    }
    if (auto next = events::parseNextPlayerTurn(payload)) {
        auto again = events::parseNextPlayerTurn(events::encodeNextPlayerTurn(*next));
        LUDO_FUZZ_CHECK(again && *again == *next);
    }
    if (auto finished = events::parseFinishedGame(payload)) {
        LUDO_FUZZ_CHECK(!finished->empty());
        // This compares two optionals, so a refusal on reading back fails the check too.
        LUDO_FUZZ_CHECK(events::parseFinishedGame(events::encodeFinishedGame(*finished)) == finished);
    }
}

void fieldHelpers(const EventPayload& payload) {
    const auto* text = std::get_if<std::string>(&payload);
    // The helpers work on text, so empty and integer payloads end here.
    if (!text) return;
    auto fields = events::splitFields(*text);
    std::string joined;
    // Joining must restore the exact text, so empty fields have to be kept: "a;;b" needs three
    // fields, since two would join to "a;b".
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) joined += ';';
        joined += fields[i];
    }
    LUDO_FUZZ_CHECK(joined == *text);
    if (auto n = events::parseInt(*text)) {
        // The number is compared, not the text it was read from.
        LUDO_FUZZ_CHECK(*n >= 0 && events::parseInt(std::to_string(*n)) == n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const EventPayload payload = payloadFrom(data, size);
    boardEvents(payload);
    matchEvents(payload);
    fieldHelpers(payload);
    return 0;
}
