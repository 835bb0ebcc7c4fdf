// One WebSocket message from a realtime or chat client, read the way the server's sessions read
// it: a JSON object, its type "t", and the typed, bounded fields of every command. What the
// server accepts it passes on to the other members of a room, so each accepted piece is also
// encoded as the server sends it and read back by the client's own reader: the two sides must
// agree on every payload, property and room.
//
// Input: the message text.
#include <climits>
#include <optional>
#include <string>

#include "protocol/ChatCodec.h"
#include "protocol/RealtimeCodec.h"
#include "server/net/Wire.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;
namespace wire = ludo::server::wire;
using wire::Json;

namespace {

// Parsing runs with exceptions off, so malformed encoder output becomes a discarded value, which
// is not an object and fails the check instead of throwing. The key test comes before m["t"]
// because indexing a missing key would insert a null.
Json sentToClient(const std::string& text) {
    Json m = Json::parse(text, nullptr, false);
    LUDO_FUZZ_CHECK(m.is_object() && m.contains("t") && m["t"].is_string());
    return m;
}

// A reader may refuse a field by returning nothing, and that is skipped here. What it does return
// must lie within the limits given in the same call.
void boundedReads(const Json& msg) {
    if (auto t = wire::text(msg, "t", 32)) LUDO_FUZZ_CHECK(!t->empty() && t->size() <= 32);
    // The extra true goes with a weaker check: an empty message is acceptable, while the other
    // texts must hold at least one character.
    if (auto m = wire::text(msg, "message", 2000, true)) LUDO_FUZZ_CHECK(m->size() <= 2000);
    for (const char* key : {"userName", "token", "userId", "appId", "gameVersion", "name", "to"})
        if (auto v = wire::text(msg, key, 128)) LUDO_FUZZ_CHECK(!v->empty() && v->size() <= 128);
    if (auto v = wire::integer(msg, "v", 0, 1000)) LUDO_FUZZ_CHECK(*v >= 0 && *v <= 1000);
    // The LL suffix is needed, since shifting a 32-bit int by 53 would be undefined.
    if (auto rid = wire::integer(msg, "rid", 0, 1LL << 53)) LUDO_FUZZ_CHECK(*rid >= 0 && *rid <= (1LL << 53));
    if (auto max = wire::integer(msg, "max", 0, 1000)) LUDO_FUZZ_CHECK(*max >= 0 && *max <= 1000);
    if (auto status = wire::integer(msg, "status", 0, 6)) LUDO_FUZZ_CHECK(*status >= 0 && *status <= 6);
    (void)wire::boolean(msg, "value");
    // Two limits apply to each list: 100 bounds the number of items and 128 the length of each
    // one. An item may be empty as far as this check goes.
    for (const char* key : {"channels", "users"})
        if (auto list = wire::textListField(msg, key, 100, 128)) {
            LUDO_FUZZ_CHECK(list->size() <= 100);
            for (const auto& item : *list) LUDO_FUZZ_CHECK(item.size() <= 128);
        }
}

// The payloads the server relays: none, a 32-bit integer or a text.
std::optional<EventPayload> relayedPayload(const Json& msg) {
    // Two kinds of nothing are kept apart: an absent or null "p" is a valid event without payload,
    // while std::nullopt at the end means the payload is refused and the event is not relayed.
    auto p = msg.find("p");
    if (p == msg.end() || p->is_null()) return EventPayload{};
    if (p->is_string()) return EventPayload{p->get<std::string>()};
    // A fraction such as 1.5 is no integer and falls through to the refusal, and so does
    // 2147483648, one past INT32_MAX. The range makes the narrowing to int lossless.
    if (p->is_number_integer())
        if (auto v = wire::integer(msg, "p", INT32_MIN, INT32_MAX)) return EventPayload{static_cast<int>(*v)};
    return std::nullopt;
}

void event(const Json& msg) {
    auto code = wire::integer(msg, "c", 0, 255);
    auto payload = relayedPayload(msg);
    if (!code || !payload) return;
    // The sender is fixed at 2, not taken from the message, so the "s" check below has a known
    // value to compare with.
    rt::Event ev{RealtimeEvent{static_cast<int>(*code), 2, *payload}};
    Json m = sentToClient(codec::encode(RealtimeMessage{ev}));
    LUDO_FUZZ_CHECK(m["t"] == "ev" && m["c"] == *code && m["s"] == 2);
    // The Json() default reads a missing "p" as null, so an event without payload may be encoded
    // either way and still compare equal.
    auto received = codec::payload(m.value("p", Json()));
    LUDO_FUZZ_CHECK(received && *received == *payload);
}

void properties(const Json& msg) {
    for (const char* key : {"props", "expect"}) {
        // A missing key reads as an empty object, so the empty property set makes the round trip
        // too. A refused set skips only its own key.
        auto props = codec::properties(msg.value(key, Json::object()));
        if (!props) continue;
        Json m = sentToClient(codec::encode(RealtimeMessage{rt::RoomPropertiesChanged{*props}}));
        auto received = codec::properties(m.value("props", Json::object()));
        LUDO_FUZZ_CHECK(received && *received == *props);
    }
}

void roomOptions(const Json& msg) {
    auto options = codec::roomOptions(msg.value("options", Json::object()));
    if (!options) return;
    LUDO_FUZZ_CHECK(options->maxPlayers >= 0 && options->maxPlayers <= 1000);
    RealtimeRoom room;
    // The fallbacks for the name and the user id keep the round trip going for inputs that carry
    // only valid options; otherwise few inputs would get as far as the encoder.
    room.name = wire::text(msg, "name", 128).value_or("room");
    room.isOpen = options->isOpen;
    room.isVisible = options->isVisible;
    room.maxPlayers = options->maxPlayers;
    room.customProperties = options->customProperties;
    room.lobbyProperties = options->lobbyProperties;
    // The only player is actor 1, which is also the master client and the local actor of the
    // JoinedRoom message, so the encoded room is consistent.
    room.players = {RealtimePlayer{1, wire::text(msg, "userId", 128).value_or("player")}};
    room.masterClientActor = 1;
    Json m = sentToClient(codec::encode(RealtimeMessage{rt::JoinedRoom{room, 1}}));
    auto received = codec::room(m.value("room", Json()));
    LUDO_FUZZ_CHECK(received.has_value());
    LUDO_FUZZ_CHECK(received->name == room.name && received->isOpen == room.isOpen &&
                    received->isVisible == room.isVisible && received->maxPlayers == room.maxPlayers);
    LUDO_FUZZ_CHECK(received->customProperties == room.customProperties);
    LUDO_FUZZ_CHECK(received->lobbyProperties == room.lobbyProperties);
    LUDO_FUZZ_CHECK(received->players.size() == 1 && received->players[0].nickName == room.players[0].nickName);
    LUDO_FUZZ_CHECK(received->masterClientActor == 1);

    // The same room is sent again in its listed form, which has its own reader, codec::roomInfo.
    RoomInfo info{room.name, 1, room.maxPlayers, room.isOpen, room.customProperties};
    Json found = sentToClient(codec::encode(RealtimeMessage{rt::RoomFound{7, info}}));
    auto listed = codec::roomInfo(found.value("room", Json()));
    LUDO_FUZZ_CHECK(listed && listed->name == info.name && listed->maxPlayers == info.maxPlayers &&
                    listed->customProperties == info.customProperties);
}

void chatMessage(const Json& msg) {
    auto to = wire::text(msg, "to", 128);
    auto message = wire::text(msg, "message", 2000, true);
    // Both fields are required, but an empty message passes because it was read with the flag that
    // permits it.
    if (!to || !message) return;
    Json m = sentToClient(codec::encode(ChatMessage{chat::PrivateMessage{"sender", *message, *to}}));
    LUDO_FUZZ_CHECK(m["message"].is_string() && m["message"].get<std::string>() == *message);
}

void refusal(const Json& msg) {
    // A refusal names the request it answers; the type comes from the client.
    auto type = wire::text(msg, "t", 32);
    if (!type) return;
    // The type is the client's own text, so quotes or control characters in it must survive JSON
    // escaping and come back unchanged in "re".
    Json m = sentToClient(wire::wsError(ErrorCode::InvalidRequest, "unknown message type", *type));
    LUDO_FUZZ_CHECK(m["re"] == *type);
    LUDO_FUZZ_CHECK(codec::error(m).code == ErrorCode::InvalidRequest);
}

}  // namespace

// Everything after the parse relies on having an object, because value() throws on any other kind
// of JSON. The type "t" selects nothing: each check runs on every message and leaves quietly when
// its fields are refused, so one input can exercise several commands.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto msg = wire::parseObject(fuzz::asText(data, size));
    if (!msg) return 0;
    boundedReads(*msg);
    event(*msg);
    properties(*msg);
    roomOptions(*msg);
    chatMessage(*msg);
    refusal(*msg);
    return 0;
}
