// JSON encoding of realtime and chat messages.
#include "server/net/RealtimeWire.h"

#include <climits>

namespace ludo::server::wire {
namespace {

// Decoding stops well before the service's own limits would matter; they are checked there.
constexpr std::size_t kMaxListItems = 1000;
// Counted in bytes, not characters; it bounds property keys, text values and lobby property names
// alike.
constexpr std::size_t kMaxText = 64 * 1024;

// Merges several lambdas into one visitor by inheriting their call operators. std::visit then
// picks the one for the type held, and a message type without a lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

Json errorJson(const ServiceError& e) {
    return Json{{"code", errorCodeName(e.code)}, {"message", e.message}};
}

// A payload that holds neither an int nor a string becomes JSON null, so an event has its "p" key
// in every case.
Json payloadJson(const EventPayload& p) {
    if (auto i = std::get_if<int>(&p)) return *i;
    if (auto s = std::get_if<std::string>(&p)) return *s;
    return nullptr;
}

// Accepts an integer that fits an int, or a string; fractions, booleans, null and nested values
// give nullopt. 2147483647 passes, while 2147483648 is refused rather than wrapped to a negative
// number.
std::optional<RoomPropertyValue> propertyValue(const Json& v) {
    if (v.is_number_integer()) {
        // The parser keeps non-negative integers as unsigned. They are compared as such, since a
        // value above the long long range would turn negative if read as signed and could slip
        // past the bounds below.
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
            return static_cast<int>(u);
        }
        auto i = v.get<long long>();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

}  // namespace

// Begins as an explicit object so that an empty set of properties goes out as {} and not as null.
Json toJson(const RoomProperties& properties) {
    Json out = Json::object();
    for (const auto& [k, v] : properties) {
        if (auto i = std::get_if<int>(&v)) out[k] = *i;
        else out[k] = std::get<std::string>(v);
    }
    return out;
}

Json toJson(const RealtimePlayer& player) {
    return Json{{"actor", player.actorNumber}, {"nick", player.nickName}};
}

Json toJson(const RoomInfo& room) {
    return Json{{"name", room.name}, {"players", room.playerCount}, {"max", room.maxPlayers},
                {"open", room.isOpen}, {"props", toJson(room.customProperties)}};
}

// Turns one message into its JSON text, with the kind under "t". Events are put together by hand
// and return early; the other kinds go through the visitor below.
std::string encode(const core::RealtimeMessage& message) {
    using namespace core::rt;
    // Events are by far the most frequent message; build them without a JSON tree.
    if (auto ev = std::get_if<Event>(&message)) {
        std::string out = "{\"t\":\"ev\",\"c\":";
        out += std::to_string(ev->event.code);
        out += ",\"s\":";
        out += std::to_string(ev->event.sender);
        out += ",\"p\":";
        // The payload still goes through dump, because a string needs quoting and escaping; the
        // numbers around it do not. Code 5 from sender 2 with payload 7 gives
        // {"t":"ev","c":5,"s":2,"p":7}.
        out += dump(payloadJson(ev->event.payload));
        out += '}';
        return out;
    }
    // The visitor has to cover every alternative, so it has a branch for Event too, though events
    // have already returned above.
    Json j = std::visit(
        Overloaded{
            [](const ConnectedToMaster&) { return Json{{"t", "connected"}}; },
            [](const JoinedLobby&) { return Json{{"t", "lobbyJoined"}}; },
            [](const LeftLobby&) { return Json{{"t", "lobbyLeft"}}; },
            [](const RoomList& m) {
                Json rooms = Json::array();
                for (const auto& r : m.rooms) rooms.push_back(toJson(r));
                return Json{{"t", "roomList"}, {"rooms", rooms}};
            },
            [](const JoinRandomFailed& m) { return Json{{"t", "joinRandomFailed"}, {"error", errorJson(m.error)}}; },
            [](const CreatedRoom&) { return Json{{"t", "created"}}; },
            [](const CreateRoomFailed& m) { return Json{{"t", "createFailed"}, {"error", errorJson(m.error)}}; },
            [](const JoinedRoom& m) {
                Json players = Json::array();
                for (const auto& p : m.room.players) players.push_back(toJson(p));
                Json room{{"name", m.room.name},          {"open", m.room.isOpen},
                          {"visible", m.room.isVisible},  {"max", m.room.maxPlayers},
                          {"props", toJson(m.room.customProperties)},
                          {"lobbyProps", m.room.lobbyProperties},
                          {"players", players},           {"master", m.room.masterClientActor}};
                // "actor" is the receiver's own number and stands beside the room, while "master"
                // inside the room names the actor that is its master client.
                return Json{{"t", "joined"}, {"room", room}, {"actor", m.localActor}};
            },
            [](const JoinRoomFailed& m) { return Json{{"t", "joinFailed"}, {"error", errorJson(m.error)}}; },
            [](const PlayerEntered& m) { return Json{{"t", "playerEntered"}, {"player", toJson(m.player)}}; },
            [](const PlayerLeft& m) { return Json{{"t", "playerLeft"}, {"player", toJson(m.player)}}; },
            [](const MasterClientSwitched& m) { return Json{{"t", "masterSwitched"}, {"player", toJson(m.newMaster)}}; },
            [](const LeftRoom&) { return Json{{"t", "left"}}; },
            [](const RoomPropertiesChanged& m) { return Json{{"t", "propsChanged"}, {"props", toJson(m.changed)}}; },
            [](const RoomFlagsChanged& m) { return Json{{"t", "flags"}, {"open", m.isOpen}, {"visible", m.isVisible}}; },
            [](const RoomFound& m) { return Json{{"t", "roomFound"}, {"rid", m.requestId}, {"room", toJson(m.room)}}; },
            [](const RoomLookupFailed& m) { return Json{{"t", "roomNotFound"}, {"rid", m.requestId}, {"error", errorJson(m.error)}}; },
            [](const Disconnected& m) {
                // Only the two causes named in the switch are told apart on the wire; every other
                // one reads "server".
                const char* cause = "server";
                switch (m.cause) {
                    case DisconnectCause::AuthenticationFailed: cause = "auth"; break;
                    case DisconnectCause::DisconnectByClient: cause = "client"; break;
                    default: break;
                }
                return Json{{"t", "bye"}, {"cause", cause}};
            },
            [](const Event&) { return Json(); },
        },
        message);
    return dump(j);
}

std::string encode(const core::ChatMessage& message) {
    using namespace core::chat;
    Json j = std::visit(
        Overloaded{
            [](const Connected&) { return Json{{"t", "connected"}}; },
            [](const Subscribed& m) {
                // Copied into a vector of bool so the results go out as JSON true and false.
                std::vector<bool> results(m.results.begin(), m.results.end());
                return Json{{"t", "subscribed"}, {"channels", m.channels}, {"results", results}};
            },
            [](const Unsubscribed& m) { return Json{{"t", "unsubscribed"}, {"channels", m.channels}}; },
            [](const StatusUpdate& m) {
                Json out{{"t", "status"}, {"user", m.user}, {"status", m.status}, {"gotMessage", m.gotMessage}};
                // The key is present only when the update carries a message, so a receiver can
                // tell no message from an empty one.
                if (m.gotMessage) out["message"] = m.message;
                return out;
            },
            [](const PrivateMessage& m) {
                return Json{{"t", "pm"}, {"from", m.sender}, {"message", m.message}, {"channel", m.channelName}};
            },
            [](const Disconnected&) { return Json{{"t", "bye"}, {"cause", "server"}}; },
        },
        message);
    return dump(j);
}

// A missing key gives an empty map, while a value of the wrong shape, an explicit null included,
// gives nullopt. A single bad entry rejects the whole object, so a caller never gets part of the
// properties.
std::optional<RoomProperties> propertiesField(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return RoomProperties{};
    if (!it->is_object() || it->size() > kMaxListItems) return std::nullopt;
    RoomProperties out;
    for (auto p = it->begin(); p != it->end(); ++p) {
        if (p.key().size() > kMaxText) return std::nullopt;
        auto v = propertyValue(p.value());
        if (!v) return std::nullopt;
        // propertyValue checks the type but not the length, so long strings are stopped here.
        if (auto s = std::get_if<std::string>(&*v); s && s->size() > kMaxText) return std::nullopt;
        out.emplace(p.key(), std::move(*v));
    }
    return out;
}

// Follows the same rule as propertiesField: missing means empty, malformed means nullopt. The
// limits come from the caller, and a list of exactly maxItems still passes.
std::optional<std::vector<std::string>> textListField(const Json& obj, const char* key,
                                                      std::size_t maxItems, std::size_t maxLength) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::vector<std::string>{};
    if (!it->is_array() || it->size() > maxItems) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& v : *it) {
        // The type test must come first, as get_ref throws when the value is not a string. Taking
        // a reference measures the text without copying it.
        if (!v.is_string() || v.get_ref<const std::string&>().size() > maxLength) return std::nullopt;
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Without the key the result is a default RoomOptions; with it, each option given replaces its
// default and one invalid option fails the whole. Keys not read here are ignored.
std::optional<RoomOptions> roomOptionsField(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return RoomOptions{};
    if (!it->is_object()) return std::nullopt;
    RoomOptions o;
    // Presence is tested apart from validity: an absent "max" keeps the default, but one that is
    // there and unusable is an error instead of quietly falling back.
    if (it->contains("max")) {
        auto max = integer(*it, "max", 0, 1000);
        if (!max) return std::nullopt;
        o.maxPlayers = static_cast<int>(*max);
    }
    if (it->contains("open")) {
        auto v = boolean(*it, "open");
        if (!v) return std::nullopt;
        o.isOpen = *v;
    }
    if (it->contains("visible")) {
        auto v = boolean(*it, "visible");
        if (!v) return std::nullopt;
        o.isVisible = *v;
    }
    // No presence test is needed for this field or the next, since both helpers return an empty
    // result for a missing key and nullopt only for a malformed one.
    auto props = propertiesField(*it, "props");
    if (!props) return std::nullopt;
    o.customProperties = std::move(*props);
    auto lobby = textListField(*it, "lobbyProps", kMaxListItems, kMaxText);
    if (!lobby) return std::nullopt;
    o.lobbyProperties = std::move(*lobby);
    return o;
}

}  // namespace ludo::server::wire
