// Payload formats of the match events: fields joined by ';', numbers in plain decimal.
#include "match/MatchEvents.h"

#include <charconv>

namespace ludo::events {

namespace {

// Gives null when the payload holds another type, which is how the parsers refuse it without an
// exception. The pointer refers into the payload and must not outlive it.
const std::string* textOf(const EventPayload& payload) {
    return std::get_if<std::string>(&payload);
}

std::string join(std::initializer_list<std::string> fields) {
    std::string out;
    bool first = true;
    for (const auto& f : fields) {
        // The flag, not a test for empty output, decides on the separator, so an empty leading
        // field keeps its place: "" and "7" give ";7".
        if (!first) out += ';';
        out += f;
        first = false;
    }
    return out;
}

// Splits "message;id" at the last ';', so the message may contain separators itself.
std::optional<std::pair<std::string_view, std::string_view>> splitAtLast(std::string_view text) {
    // Searching from the end keeps ";D;42" readable as message ";D" and id "42".
    auto pos = text.rfind(';');
    if (pos == std::string_view::npos) return std::nullopt;
    auto id = text.substr(pos + 1);
    if (id.empty()) return std::nullopt;
    return std::pair{text.substr(0, pos), id};
}

}  // namespace

std::optional<int> parseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars alone would accept a leading minus, so this check is what keeps signs out and the
    // result non-negative.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: 2147483648 is reported as out of range and refused.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        auto pos = text.find(';', start);
        // The rest after the last separator is a field even when empty, so "a;" gives two fields
        // and an empty text gives one. The views point into the caller's text.
        if (pos == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// Nothing is escaped: the id comes last and must hold no ';', or parseChatMessage would cut in the
// wrong place.
EventPayload encode(const ChatMessage& e) { return join({e.message, e.senderId}); }

EventPayload encode(const ChatEmoji& e) { return join({std::to_string(e.emojiIndex), e.senderId}); }

EventPayload encode(const AddFriend& e) { return join({e.senderId, e.senderName, e.addedId}); }

EventPayload encodeNextPlayerTurn(int playerIndex) { return playerIndex; }

EventPayload encodeFinishedGame(const std::string& playerId) { return playerId; }

EventPayload encodeReadyToPlay() { return 0; }

EventPayload encodeSeatReturned(int playerIndex) { return playerIndex; }

std::optional<ChatMessage> parseChatMessage(const EventPayload& payload) {
    const auto* text = textOf(payload);
    if (!text) return std::nullopt;
    auto parts = splitAtLast(*text);
    if (!parts) return std::nullopt;
    return ChatMessage{std::string(parts->first), std::string(parts->second)};
}

std::optional<ChatEmoji> parseChatEmoji(const EventPayload& payload) {
    const auto* text = textOf(payload);
    if (!text) return std::nullopt;
    auto parts = splitAtLast(*text);
    if (!parts) return std::nullopt;
    // Any extra separator ends up in this part, so "3;4;id" is refused because "3;4" is not a
    // number.
    auto index = parseInt(parts->first);
    if (!index) return std::nullopt;
    return ChatEmoji{*index, std::string(parts->second)};
}

std::optional<AddFriend> parseAddFriend(const EventPayload& payload) {
    const auto* text = textOf(payload);
    if (!text) return std::nullopt;
    // Ids never hold ';' but a display name might: the name is everything between the first
    // and the last separator.
    std::string_view t = *text;
    auto first = t.find(';');
    auto last = t.rfind(';');
    // Equal positions mean a single separator, hence only two fields.
    if (first == std::string_view::npos || first == last) return std::nullopt;
    auto sender = t.substr(0, first);
    auto added = t.substr(last + 1);
    if (sender.empty() || added.empty()) return std::nullopt;
    // For "7;A;B;9" the separators found are at 1 and 5, so the name is the 3 characters from
    // position 2, "A;B". An empty name passes, unlike an empty id.
    return AddFriend{std::string(sender), std::string(t.substr(first + 1, last - first - 1)),
                     std::string(added)};
}

std::optional<int> parseNextPlayerTurn(const EventPayload& payload) {
    // An integer is returned as it came, negative or beyond the seats included, so the caller has
    // to check the range.
    if (const int* v = std::get_if<int>(&payload)) return *v;
    if (const auto* text = textOf(payload)) return parseInt(*text);
    return std::nullopt;
}

std::optional<int> parseSeatReturned(const EventPayload& payload) { return parseNextPlayerTurn(payload); }

std::optional<std::string> parseFinishedGame(const EventPayload& payload) {
    const auto* text = textOf(payload);
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

// Callers must test for -1 before indexing. With 5 pictures, -2 becomes 0 and 9 becomes 4.
int clampEmojiIndex(int index, int tableSize) {
    if (tableSize <= 0) return -1;
    if (index < 0) return 0;
    return index >= tableSize ? tableSize - 1 : index;
}

}  // namespace ludo::events
