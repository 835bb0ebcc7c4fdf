// JSON of the realtime protocol.
#include "protocol/RealtimeCodec.h"

#include <climits>

namespace ludo::codec {
namespace {

// Decoding stops well before the service's own limits would matter; they are checked there.
constexpr std::size_t kMaxListItems = 1000;
// Counted in bytes, since it is compared with std::string::size(). It bounds property keys,
// property texts and lobby property names; event payload texts are not measured in this unit.
constexpr std::size_t kMaxText = 64 * 1024;
constexpr std::size_t kMaxIdText = 128;
constexpr std::size_t kMaxTokenText = 512;

// Merges a set of lambdas into one callable, so std::visit picks the handler by the alternative's
// type. A variant alternative that no lambda accepts is a compile error, which is what forces both
// encoders below to be extended along with their variants.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

ServiceError invalid(std::string message) { return serviceError(ErrorCode::InvalidRequest, std::move(message)); }

// Accepts a 32-bit integer or a text and nothing else. A bool, a float, null or an integer such as
// 2147483648 gives an empty result, which makes properties() refuse the whole map.
std::optional<RoomPropertyValue> propertyValue(const Json& v) {
    if (auto i = json::int32(v)) return *i;
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

// Only two causes have a name of their own; the others share "server". The trip is therefore
// lossy: decoding "server" gives ServerDisconnect whichever cause was sent.
const char* causeName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::AuthenticationFailed: return "auth";
        case DisconnectCause::DisconnectByClient: return "client";
        default: return "server";
    }
}

}  // namespace

// --- pieces ------------------------------------------------------------------------------------

Json toJson(const RoomProperties& properties) {
    // Starts as an explicit object so that an empty map is written as {} and not null;
    // properties() refuses null.
    Json out = Json::object();
    for (const auto& [k, v] : properties) {
        if (auto i = std::get_if<int>(&v)) out[k] = *i;
        else out[k] = std::get<std::string>(v);
    }
    return out;
}

// A payload that is neither int nor text is written as null, and payload() turns null back into a
// default-constructed EventPayload, so the two must change together.
Json toJson(const EventPayload& p) {
    if (auto i = std::get_if<int>(&p)) return *i;
    if (auto s = std::get_if<std::string>(&p)) return *s;
    return nullptr;
}

Json toJson(const RealtimePlayer& player) {
    // A brace list becomes a JSON object only when each item is a pair whose first element is a
    // text. An item of another shape would silently turn the whole list into an array.
    return Json{{"actor", player.actorNumber}, {"nick", player.nickName}};
}

// The short form of a room, used in room lists and lookups. Here "players" is a head count, while
// in the "joined" message the same key holds the list of players, so roomInfo() and room() are not
// interchangeable.
Json toJson(const RoomInfo& room) {
    return Json{{"name", room.name}, {"players", room.playerCount}, {"max", room.maxPlayers},
                {"open", room.isOpen}, {"props", toJson(room.customProperties)}};
}

// roomOptions() reads the same five keys back; a key renamed here would be taken there as missing
// and would silently fall back to its default.
Json toJson(const RoomOptions& o) {
    return Json{{"max", o.maxPlayers},
                {"open", o.isOpen},
                {"visible", o.isVisible},
                {"props", toJson(o.customProperties)},
                {"lobbyProps", o.lobbyProperties}};
}

Json toJson(const ServiceError& e) { return Json{{"code", errorCodeName(e.code)}, {"message", e.message}}; }

// The code and message sit at the top level here, not under an "error" key as in the failure
// messages. That is why the decoder passes the whole message to error() for this type. The re text
// tells the receiver what was refused.
std::string encodeRefusal(const ServiceError& error, std::string_view re) {
    Json body{{"t", "error"}, {"code", errorCodeName(error.code)}, {"message", error.message}, {"re", re}};
    return json::dump(body);
}

// All or nothing: one bad key or value refuses the whole map, so a caller never works with part of
// it. An empty object is valid and gives an empty map.
std::optional<RoomProperties> properties(const Json& value) {
    if (!value.is_object() || value.size() > kMaxListItems) return std::nullopt;
    RoomProperties out;
    for (auto p = value.begin(); p != value.end(); ++p) {
        if (p.key().size() > kMaxText) return std::nullopt;
        auto v = propertyValue(p.value());
        if (!v) return std::nullopt;
        if (auto s = std::get_if<std::string>(&*v); s && s->size() > kMaxText) return std::nullopt;
        out.emplace(p.key(), std::move(*v));
    }
    return out;
}

// Null is a valid, empty payload, while an empty optional means the value has an unusable type
// such as a bool, a float, a list or an object. Callers must keep the two apart.
std::optional<EventPayload> payload(const Json& value) {
    if (value.is_null()) return EventPayload{};
    if (value.is_string()) return EventPayload{value.get<std::string>()};
    if (auto i = json::int32(value)) return EventPayload{*i};
    return std::nullopt;
}

// Both fields are required, and the actor must fit 32 bits. An empty nick is accepted. A value
// that is not an object, such as the null that callers pass for a missing player, gives an empty
// result.
std::optional<RealtimePlayer> player(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto actor = value.find("actor");
    auto nick = value.find("nick");
    if (actor == value.end() || nick == value.end() || !nick->is_string()) return std::nullopt;
    auto a = json::int32(*actor);
    if (!a) return std::nullopt;
    return RealtimePlayer{*a, nick->get<std::string>()};
}

std::optional<RoomInfo> roomInfo(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RoomInfo r;
    // The contains() test has to come first: value is const, and operator[] on a const object with
    // a missing key is undefined behaviour.
    if (!value.contains("name") || !value["name"].is_string()) return std::nullopt;
    r.name = value["name"].get<std::string>();
    // value() supplies its default only when the key is missing; value_or() then covers a value of
    // the wrong type. Either way the count becomes 0, so a damaged count does not cost the entry.
    r.playerCount = json::int32(value.value("players", Json(0))).value_or(0);
    r.maxPlayers = json::int32(value.value("max", Json(0))).value_or(0);
    r.isOpen = json::boolean(value, "open").value_or(true);
    // Missing props count as an empty map, but props that are present and malformed, null
    // included, refuse the room.
    auto props = properties(value.value("props", Json::object()));
    if (!props) return std::nullopt;
    r.customProperties = std::move(*props);
    return r;
}

// Reads the full room of a "joined" message. The name and the player list are required and the
// props must be valid; the flags, the maximum and the master fall back to defaults when missing or
// of the wrong type.
std::optional<RealtimeRoom> room(const Json& value) {
    if (!value.is_object() || !value.contains("name") || !value["name"].is_string()) return std::nullopt;
    RealtimeRoom r;
    r.name = value["name"].get<std::string>();
    r.isOpen = json::boolean(value, "open").value_or(true);
    r.isVisible = json::boolean(value, "visible").value_or(true);
    r.maxPlayers = json::int32(value.value("max", Json(0))).value_or(0);
    auto props = properties(value.value("props", Json::object()));
    if (!props) return std::nullopt;
    r.customProperties = std::move(*props);
    if (value.contains("lobbyProps") && value["lobbyProps"].is_array()) {
        // Entries that are not texts are skipped here, whereas roomOptions() refuses the whole
        // list for one such entry.
        for (const auto& p : value["lobbyProps"])
            if (p.is_string()) r.lobbyProperties.push_back(p.get<std::string>());
    }
    if (!value.contains("players") || !value["players"].is_array()) return std::nullopt;
    // One malformed player refuses the room, so the result never holds a shortened player list.
    for (const auto& p : value["players"]) {
        auto pl = player(p);
        if (!pl) return std::nullopt;
        r.players.push_back(*pl);
    }
    r.masterClientActor = json::int32(value.value("master", Json(-1))).value_or(-1);
    return r;
}

// Stricter than room(), as it reads a client's request: a missing field keeps the default of
// RoomOptions, but a field that is present and wrong refuses the request. So {} is valid,
// {"max":1000} passes, and {"max":1001} or {"open":1} is refused.
std::optional<RoomOptions> roomOptions(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RoomOptions o;
    if (value.contains("max")) {
        auto max = json::integer(value, "max", 0, 1000);
        if (!max) return std::nullopt;
        o.maxPlayers = static_cast<int>(*max);
    }
    if (value.contains("open")) {
        auto v = json::boolean(value, "open");
        if (!v) return std::nullopt;
        o.isOpen = *v;
    }
    if (value.contains("visible")) {
        auto v = json::boolean(value, "visible");
        if (!v) return std::nullopt;
        o.isVisible = *v;
    }
    auto props = properties(value.value("props", Json::object()));
    if (!props) return std::nullopt;
    o.customProperties = std::move(*props);
    auto lobby = json::textListField(value, "lobbyProps", kMaxListItems, kMaxText);
    if (!lobby) return std::nullopt;
    o.lobbyProperties = std::move(*lobby);
    return o;
}

// Cannot fail: whatever is missing, unknown or of the wrong type leaves Internal and an empty
// message in place. Failure messages thus still reach the caller as failures when their details
// are damaged.
ServiceError error(const Json& value) {
    ServiceError e{ErrorCode::Internal, ""};
    if (!value.is_object()) return e;
    if (value.contains("code") && value["code"].is_string())
        e.code = errorCodeFromName(value["code"].get<std::string>()).value_or(ErrorCode::Internal);
    if (value.contains("message") && value["message"].is_string()) e.message = value["message"].get<std::string>();
    return e;
}

// --- service to client -------------------------------------------------------------------------

std::string encode(const RealtimeMessage& message) {
    using namespace rt;
    // Events are by far the most frequent message; build them without a JSON tree.
    if (auto ev = std::get_if<Event>(&message)) {
        // The fixed keys and the integers need no escaping, so plain concatenation is enough; only
        // the payload goes through json::dump, which quotes and escapes texts. Code 196 from
        // sender 0 with text "1;2;6" and seq 7 gives {"t":"ev","c":196,"s":0,"p":"1;2;6","n":7}.
        std::string out = "{\"t\":\"ev\",\"c\":";
        out += std::to_string(ev->event.code);
        out += ",\"s\":";
        out += std::to_string(ev->event.sender);
        out += ",\"p\":";
        out += json::dump(toJson(ev->event.payload));
        out += ",\"n\":";
        out += std::to_string(ev->seq);
        out += '}';
        return out;
    }
    // Event and Refused return before the visit. Their lambdas below exist only because std::visit
    // needs a handler for every alternative, and the null they yield is never sent.
    if (auto refused = std::get_if<Refused>(&message)) return encodeRefusal(refused->error, refused->re);
    Json j = std::visit(
        Overloaded{
            [](const ConnectedToMaster&) { return Json{{"t", "connected"}}; },
            [](const JoinedLobby&) { return Json{{"t", "lobbyJoined"}}; },
            [](const LeftLobby&) { return Json{{"t", "lobbyLeft"}}; },
            [](const RoomList& m) {
                // An explicit array, so that a list without rooms is written as [] and not null.
                Json rooms = Json::array();
                for (const auto& r : m.rooms) rooms.push_back(toJson(r));
                return Json{{"t", "roomList"}, {"rooms", rooms}};
            },
            [](const JoinRandomFailed& m) { return Json{{"t", "joinRandomFailed"}, {"error", toJson(m.error)}}; },
            [](const CreatedRoom&) { return Json{{"t", "created"}}; },
            [](const CreateRoomFailed& m) { return Json{{"t", "createFailed"}, {"error", toJson(m.error)}}; },
            [](const JoinedRoom& m) {
                // Must be an array even with nobody in it: room() refuses a room whose "players"
                // is null, and the receiver would then drop the whole "joined" message.
                Json players = Json::array();
                for (const auto& p : m.room.players) players.push_back(toJson(p));
                Json room{{"name", m.room.name},          {"open", m.room.isOpen},
                          {"visible", m.room.isVisible},  {"max", m.room.maxPlayers},
                          {"props", toJson(m.room.customProperties)},
                          {"lobbyProps", m.room.lobbyProperties},
                          {"players", players},           {"master", m.room.masterClientActor}};
                return Json{{"t", "joined"}, {"room", room}, {"actor", m.localActor}, {"n", m.seq}};
            },
            [](const JoinRoomFailed& m) { return Json{{"t", "joinFailed"}, {"error", toJson(m.error)}}; },
            [](const PlayerEntered& m) { return Json{{"t", "playerEntered"}, {"player", toJson(m.player)}, {"n", m.seq}}; },
            [](const PlayerLeft& m) { return Json{{"t", "playerLeft"}, {"player", toJson(m.player)}, {"n", m.seq}}; },
            [](const MasterClientSwitched& m) {
                return Json{{"t", "masterSwitched"}, {"player", toJson(m.newMaster)}, {"n", m.seq}};
            },
            [](const LeftRoom&) { return Json{{"t", "left"}}; },
            [](const RoomPropertiesChanged& m) {
                return Json{{"t", "propsChanged"}, {"props", toJson(m.changed)}, {"n", m.seq}};
            },
            [](const RoomFlagsChanged& m) {
                return Json{{"t", "flags"}, {"open", m.isOpen}, {"visible", m.isVisible}, {"n", m.seq}};
            },
            [](const RoomFound& m) { return Json{{"t", "roomFound"}, {"rid", m.requestId}, {"room", toJson(m.room)}}; },
            [](const RoomLookupFailed& m) { return Json{{"t", "roomNotFound"}, {"rid", m.requestId}, {"error", toJson(m.error)}}; },
            [](const Disconnected& m) { return Json{{"t", "bye"}, {"cause", causeName(m.cause)}}; },
            [](const Event&) { return Json(); },
            [](const Refused&) { return Json(); },
            [](const PlayerReconnecting& m) {
                return Json{{"t", "playerReconnecting"}, {"player", toJson(m.player)}, {"n", m.seq}};
            },
            [](const PlayerReconnected& m) { return Json{{"t", "playerBack"}, {"player", toJson(m.player)}, {"n", m.seq}}; },
            [](const Rejoined& m) {
                return Json{{"t", "rejoined"}, {"actor", m.localActor}, {"n", m.seq}, {"events", m.eventsAccepted}};
            },
            [](const RejoinFailed& m) { return Json{{"t", "rejoinFailed"}, {"error", toJson(m.error)}}; },
        },
        message);
    return json::dump(j);
}

// Dispatches on the "t" text and reports bad input as an error result instead of throwing. The
// strings compared here must match those written by encode(). Most fields are read through value()
// with a default, so a missing field and a malformed one can end differently.
Result<RealtimeMessage> decodeRealtimeMessage(std::string_view text) {
    auto parsed = json::parseObject(text);
    if (!parsed || !parsed->contains("t") || !(*parsed)["t"].is_string()) {
        return invalid("message ignored: not a typed JSON object");
    }
    // From here on the message is read through a const reference, because operator[] on a mutable
    // object would insert the missing key as null.
    const Json& m = *parsed;
    const std::string type = m["t"].get<std::string>();
    auto malformed = [&] { return invalid(type + " message malformed"); };
    // The entry's number in the room's stream; a server that sends none reads as 0.
    const std::uint64_t seq = json::integer(m, "n", 0, (1LL << 62)).value_or(0);
    if (type == "ev") {
        // Missing fields take defaults that pass the check, and only present but malformed ones
        // refuse the event. A bare {"t":"ev"} decodes to code -1, sender -1 and an empty payload,
        // while {"t":"ev","c":"5"} is refused.
        auto code = json::int32(m.value("c", Json(-1)));
        auto sender = json::int32(m.value("s", Json(-1)));
        auto p = payload(m.value("p", Json()));
        if (!code || !sender || !p) return invalid("event ignored: malformed");
        return RealtimeMessage{rt::Event{RealtimeEvent{*code, *sender, std::move(*p)}, seq}};
    }
    if (type == "connected") return RealtimeMessage{rt::ConnectedToMaster{}};
    if (type == "lobbyJoined") return RealtimeMessage{rt::JoinedLobby{}};
    if (type == "lobbyLeft") return RealtimeMessage{rt::LeftLobby{}};
    if (type == "roomList") {
        rt::RoomList list;
        if (m.contains("rooms") && m["rooms"].is_array()) {
            // A malformed entry is left out and the rest of the list is kept; a missing "rooms"
            // gives an empty list.
            for (const auto& r : m["rooms"])
                if (auto info = roomInfo(r)) list.rooms.push_back(std::move(*info));
        }
        return RealtimeMessage{std::move(list)};
    }
    if (type == "joinRandomFailed") return RealtimeMessage{rt::JoinRandomFailed{error(m.value("error", Json()))}};
    if (type == "created") return RealtimeMessage{rt::CreatedRoom{}};
    if (type == "createFailed") return RealtimeMessage{rt::CreateRoomFailed{error(m.value("error", Json()))}};
    if (type == "joined") {
        // A missing room becomes null, which room() refuses, so the message is malformed. A
        // missing actor becomes -1 and is accepted.
        auto r = room(m.value("room", Json()));
        auto actor = json::int32(m.value("actor", Json(-1)));
        if (!r || !actor) return malformed();
        return RealtimeMessage{rt::JoinedRoom{std::move(*r), *actor, seq}};
    }
    if (type == "joinFailed") return RealtimeMessage{rt::JoinRoomFailed{error(m.value("error", Json()))}};
    if (type == "rejoined") {
        auto actor = json::int32(m.value("actor", Json(-1)));
        // Unlike seq, the count of accepted events has no default: a missing one makes the message
        // malformed, so it cannot be mistaken for a true 0.
        auto events = json::integer(m, "events", 0, (1LL << 62));
        if (!actor || !events) return malformed();
        return RealtimeMessage{rt::Rejoined{*actor, seq, static_cast<std::uint64_t>(*events)}};
    }
    if (type == "rejoinFailed") return RealtimeMessage{rt::RejoinFailed{error(m.value("error", Json()))}};
    // These five types differ only in the struct they fill, so they share one player check. The
    // last return stands for "masterSwitched" without testing it; a type added to this condition
    // needs its own line before that return.
    if (type == "playerEntered" || type == "playerLeft" || type == "masterSwitched" ||
        type == "playerReconnecting" || type == "playerBack") {
        auto p = player(m.value("player", Json()));
        if (!p) return malformed();
        if (type == "playerReconnecting") return RealtimeMessage{rt::PlayerReconnecting{std::move(*p), seq}};
        if (type == "playerBack") return RealtimeMessage{rt::PlayerReconnected{std::move(*p), seq}};
        if (type == "playerEntered") return RealtimeMessage{rt::PlayerEntered{std::move(*p), seq}};
        if (type == "playerLeft") return RealtimeMessage{rt::PlayerLeft{std::move(*p), seq}};
        return RealtimeMessage{rt::MasterClientSwitched{std::move(*p), seq}};
    }
    if (type == "left") return RealtimeMessage{rt::LeftRoom{}};
    if (type == "propsChanged") {
        // Missing or empty props give an empty change, which is accepted here, although the
        // setProps command refuses one.
        auto changed = properties(m.value("props", Json::object()));
        if (!changed) return malformed();
        return RealtimeMessage{rt::RoomPropertiesChanged{std::move(*changed), seq}};
    }
    if (type == "flags") {
        // Both flags are required, as the message carries the full state and a guessed value for
        // one would overwrite what the receiver knows.
        auto open = json::boolean(m, "open");
        auto visible = json::boolean(m, "visible");
        if (!open || !visible) return malformed();
        return RealtimeMessage{rt::RoomFlagsChanged{*open, *visible, seq}};
    }
    if (type == "roomFound" || type == "roomNotFound") {
        // The default also serves as a refusal: Json(0) built from an int is a signed number,
        // while the parser stores a received 0 as unsigned. A missing rid therefore fails the next
        // test, as does a negative one, but "rid":0 passes.
        auto rid = m.value("rid", Json(0));
        if (!rid.is_number_unsigned()) return malformed();
        auto id = rid.get<std::uint64_t>();
        if (type == "roomNotFound") return RealtimeMessage{rt::RoomLookupFailed{id, error(m.value("error", Json()))}};
        auto info = roomInfo(m.value("room", Json()));
        // The id is already known at this point, so a damaged room is turned into a failed lookup
        // with that id. The request it answers still gets an outcome instead of a decoding error
        // that names no request.
        if (!info) return RealtimeMessage{rt::RoomLookupFailed{id, serviceError(ErrorCode::Internal, "malformed answer")}};
        return RealtimeMessage{rt::RoomFound{id, std::move(*info)}};
    }
    if (type == "bye") {
        // A missing, empty, overlong or unknown cause ends as ServerDisconnect, so a "bye" always
        // decodes to a disconnection.
        auto cause = json::text(m, "cause", kMaxIdText).value_or("");
        DisconnectCause c = cause == "auth"     ? DisconnectCause::AuthenticationFailed
                            : cause == "client" ? DisconnectCause::DisconnectByClient
                                                : DisconnectCause::ServerDisconnect;
        return RealtimeMessage{rt::Disconnected{c}};
    }
    if (type == "error") {
        // Hands over the whole message, since encodeRefusal() puts code and message at the top
        // level. A missing or overlong "re" becomes an empty text, and the refusal itself is kept.
        return RealtimeMessage{rt::Refused{error(m), json::text(m, "re", kMaxIdText, true).value_or("")}};
    }
    return invalid("message of unknown type ignored: " + type);
}

// --- client to service -------------------------------------------------------------------------

std::string encode(const rtc::Hello& hello) {
    Json j{{"t", "hello"},
           {"v", json::kProtocolVersion},
           {"userName", hello.auth.userName},
           {"userId", hello.auth.userId},
           {"token", hello.auth.token},
           {"appId", hello.appId},
           {"gameVersion", hello.gameVersion}};
    // The key is left out when there is nothing to list; decodeRealtimeHello() reads a missing key
    // as an empty list.
    if (!hello.features.empty()) j["features"] = hello.features;
    return json::dump(j);
}

// Each "t" text and field name here has its counterpart in decodeRealtimeCommand(). An event
// carries no sender in this direction, and its decoder reads none.
std::string encode(const RealtimeCommand& command) {
    using namespace rtc;
    Json j = std::visit(
        Overloaded{
            [](const JoinLobby&) { return Json{{"t", "joinLobby"}}; },
            [](const LeaveLobby&) { return Json{{"t", "leaveLobby"}}; },
            [](const FindRoom& c) { return Json{{"t", "findRoom"}, {"rid", c.requestId}, {"name", c.name}}; },
            [](const JoinRandom& c) {
                return Json{{"t", "joinRandom"}, {"expect", toJson(c.expected)}, {"max", c.maxPlayers}};
            },
            [](const Create& c) { return Json{{"t", "create"}, {"name", c.name}, {"options", toJson(c.options)}}; },
            [](const JoinRandomOrCreate& c) {
                return Json{{"t", "joinOrCreate"},
                            {"expect", toJson(c.expected)},
                            {"max", c.maxPlayers},
                            {"options", toJson(c.options)}};
            },
            [](const Join& c) { return Json{{"t", "join"}, {"name", c.name}}; },
            [](const Leave&) { return Json{{"t", "leave"}}; },
            [](const SetOpen& c) { return Json{{"t", "setOpen"}, {"value", c.value}}; },
            [](const SetVisible& c) { return Json{{"t", "setVisible"}, {"value", c.value}}; },
            [](const SetProperties& c) { return Json{{"t", "setProps"}, {"props", toJson(c.properties)}}; },
            [](const RaiseEvent& c) { return Json{{"t", "ev"}, {"c", c.code}, {"p", toJson(c.payload)}}; },
            [](const Bye&) { return Json{{"t", "bye"}}; },
            [](const Rejoin& c) { return Json{{"t", "rejoin"}, {"name", c.name}, {"n", c.lastSeq}}; },
        },
        command);
    return json::dump(j);
}

// Takes a message that is already parsed. The "v" field is not looked at here, so a version check
// is up to the caller. Only userName and token must be present and non-empty; the others may be
// missing, which gives empty texts or an empty list, but a wrong type refuses the hello.
Result<rtc::Hello> decodeRealtimeHello(const Json& msg) {
    auto userName = json::text(msg, "userName", kMaxIdText);
    auto token = json::text(msg, "token", kMaxTokenText);
    auto userId = json::optionalText(msg, "userId", kMaxIdText);
    auto appId = json::optionalText(msg, "appId", kMaxIdText);
    auto gameVersion = json::optionalText(msg, "gameVersion", kMaxIdText);
    // At most 16 features of at most 32 bytes each; one entry beyond either bound refuses the
    // whole hello.
    auto features = json::textListField(msg, "features", 16, 32);
    if (!userName || !token || !userId || !appId || !gameVersion || !features) {
        return invalid("hello needs userName and token (texts); userId, appId, gameVersion are texts and "
                       "features a list of short texts if given");
    }
    // RealtimeAuth is filled by position with three texts, token before userId, so swapping two of
    // them would still compile.
    return rtc::Hello{RealtimeAuth{*userName, *token, *userId}, *appId, *gameVersion, std::move(*features)};
}

// The caller passes the type separately, and msg must be a JSON object: value() throws on anything
// else. Each branch checks all its fields before building the command, so a command is either
// complete or refused. A "hello" is not handled here and ends as an unknown type.
Result<RealtimeCommand> decodeRealtimeCommand(const std::string& type, const Json& msg) {
    using namespace rtc;
    if (type == "ev") {
        // The code's range and the payload's size are the relay's to judge; here only the shape.
        auto code = json::integer(msg, "c", INT_MIN, INT_MAX);
        auto p = msg.find("p");
        // Keeps a missing p, which is a valid empty payload, apart from a malformed one, which
        // leaves the optional empty and is refused below.
        auto value = p == msg.end() ? std::optional<EventPayload>(EventPayload{}) : payload(*p);
        if (!code || !value) return invalid("ev needs c (0..255) and p (null, int or text)");
        return RealtimeCommand{RaiseEvent{static_cast<int>(*code), std::move(*value)}};
    }
    if (type == "joinLobby") return RealtimeCommand{JoinLobby{}};
    if (type == "leaveLobby") return RealtimeCommand{LeaveLobby{}};
    if (type == "findRoom") {
        // The upper bound is 2^53, below the 2^62 cap inside json::integer(), so a larger rid is
        // refused and not quietly changed into another id.
        auto rid = json::integer(msg, "rid", 0, (1LL << 53));
        auto name = json::text(msg, "name", kMaxIdText);
        if (!rid || !name) return invalid("findRoom needs rid and name");
        return RealtimeCommand{FindRoom{static_cast<std::uint64_t>(*rid), *name}};
    }
    if (type == "joinRandom") {
        auto expected = properties(msg.value("expect", Json::object()));
        // A missing max reads as 0, but one that is present must be an integer from 0 to 1000.
        // Calling value_or(0) on the read would blur the two and accept {"max":"4"}.
        auto max = msg.contains("max") ? json::integer(msg, "max", 0, 1000) : std::optional<long long>(0);
        if (!expected || !max) return invalid("joinRandom needs expect {} and max");
        return RealtimeCommand{JoinRandom{std::move(*expected), static_cast<int>(*max)}};
    }
    if (type == "joinOrCreate") {
        auto expected = properties(msg.value("expect", Json::object()));
        auto max = msg.contains("max") ? json::integer(msg, "max", 0, 1000) : std::optional<long long>(0);
        auto options = roomOptions(msg.value("options", Json::object()));
        if (!expected || !max || !options) return invalid("joinOrCreate needs expect {}, max and options");
        return RealtimeCommand{JoinRandomOrCreate{std::move(*expected), static_cast<int>(*max), std::move(*options)}};
    }
    if (type == "create") {
        // The name may be missing or empty when creating a room, and both give an empty text. The
        // join, rejoin and findRoom commands refuse an empty name.
        auto name = msg.contains("name") ? json::text(msg, "name", kMaxIdText, true) : std::optional<std::string>("");
        auto options = roomOptions(msg.value("options", Json::object()));
        if (!name || !options) return invalid("create needs name and options");
        return RealtimeCommand{Create{std::move(*name), std::move(*options)}};
    }
    if (type == "join") {
        auto name = json::text(msg, "name", kMaxIdText);
        if (!name) return invalid("join needs name");
        return RealtimeCommand{Join{std::move(*name)}};
    }
    if (type == "rejoin") {
        auto name = json::text(msg, "name", kMaxIdText);
        // The number is required: without it there is no telling how far the client had read, and
        // a default of 0 would pass for a real position.
        auto last = json::integer(msg, "n", 0, (1LL << 62));
        if (!name || !last) return invalid("rejoin needs name and n");
        return RealtimeCommand{Rejoin{std::move(*name), static_cast<std::uint64_t>(*last)}};
    }
    if (type == "leave") return RealtimeCommand{Leave{}};
    if (type == "setOpen" || type == "setVisible") {
        auto value = json::boolean(msg, "value");
        if (!value) return invalid(type + " needs value (bool)");
        if (type == "setOpen") return RealtimeCommand{SetOpen{*value}};
        return RealtimeCommand{SetVisible{*value}};
    }
    if (type == "setProps") {
        auto props = properties(msg.value("props", Json::object()));
        // A missing props reads as {} and is then refused as empty, so a SetProperties command
        // carries at least one change.
        if (!props || props->empty()) return invalid("setProps needs props {}");
        return RealtimeCommand{SetProperties{std::move(*props)}};
    }
    if (type == "bye") return RealtimeCommand{Bye{}};
    return invalid("unknown message type");
}

}  // namespace ludo::codec
