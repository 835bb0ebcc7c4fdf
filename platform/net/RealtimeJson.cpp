// Client-side JSON of the realtime protocol.
#include "platform/net/RealtimeJson.h"

#include <climits>

namespace ludo::net::json {

// Converts the values of the realtime protocol between their C++ types and JSON. The readers check
// a field's type before taking it and answer a malformed required part with nullopt; error()
// instead falls back to Internal. room() and roomInfo() build on properties(), room() also on
// player(), and integers are read through int32(). One bad property or player therefore rejects
// the whole room around it, while an unreadable count only falls back to a default. No state is
// shared, so the calls need no order.
Json fromProperties(const RoomProperties& properties) {
    Json out = Json::object();
    for (const auto& [k, v] : properties) {
        if (auto i = std::get_if<int>(&v)) out[k] = *i;
        else out[k] = std::get<std::string>(v);
    }
    return out;
}

// A payload that holds neither an int nor a string becomes null, which payload() reads back as a
// default-constructed one.
Json fromPayload(const EventPayload& payload) {
    if (auto i = std::get_if<int>(&payload)) return *i;
    if (auto s = std::get_if<std::string>(&payload)) return *s;
    return nullptr;
}

// Compact, on one line. The replace handler writes U+FFFD for invalid UTF-8, for instance in a
// nickname; the library's default handler would throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {
// Takes whole numbers that fit an int: 2147483647 passes, while 2147483648 and 3.0 give nullopt.
std::optional<int> int32(const Json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    // Unsigned values are compared in their own type: one above LLONG_MAX would turn negative if
    // read as long long.
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    auto i = v.get<long long>();
    if (i < INT_MIN || i > INT_MAX) return std::nullopt;
    return static_cast<int>(i);
}
}  // namespace

std::optional<RoomProperties> properties(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RoomProperties out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // Only strings and ints are valid; a boolean, float, null or nested value rejects the
        // whole set rather than being skipped.
        if (it->is_string()) out.emplace(it.key(), it->get<std::string>());
        else if (auto i = int32(*it)) out.emplace(it.key(), *i);
        else return std::nullopt;
    }
    return out;
}

std::optional<EventPayload> payload(const Json& value) {
    if (value.is_null()) return EventPayload{};
    if (value.is_string()) return EventPayload{value.get<std::string>()};
    if (auto i = int32(value)) return EventPayload{*i};
    return std::nullopt;
}

std::optional<RealtimePlayer> player(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto actor = value.find("actor");
    auto nick = value.find("nick");
    if (actor == value.end() || nick == value.end() || !nick->is_string()) return std::nullopt;
    auto a = int32(*actor);
    if (!a) return std::nullopt;
    return RealtimePlayer{*a, nick->get<std::string>()};
}

std::optional<RoomInfo> roomInfo(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RoomInfo r;
    if (!value.contains("name") || !value["name"].is_string()) return std::nullopt;
    r.name = value["name"].get<std::string>();
    // A missing, non-integer or out-of-range count reads as 0 and does not reject the room.
    r.playerCount = int32(value.value("players", Json(0))).value_or(0);
    r.maxPlayers = int32(value.value("max", Json(0))).value_or(0);
    r.isOpen = value.value("open", Json(true)).is_boolean() ? value.value("open", true) : true;
    // Absent props count as an empty set, but props that are present and not an object, null
    // included, reject the room.
    auto props = properties(value.value("props", Json::object()));
    if (!props) return std::nullopt;
    r.customProperties = std::move(*props);
    return r;
}

std::optional<RealtimeRoom> room(const Json& value) {
    if (!value.is_object() || !value.contains("name") || !value["name"].is_string()) return std::nullopt;
    RealtimeRoom r;
    r.name = value["name"].get<std::string>();
    if (value.contains("open") && value["open"].is_boolean()) r.isOpen = value["open"].get<bool>();
    if (value.contains("visible") && value["visible"].is_boolean()) r.isVisible = value["visible"].get<bool>();
    r.maxPlayers = int32(value.value("max", Json(0))).value_or(0);
    auto props = properties(value.value("props", Json::object()));
    if (!props) return std::nullopt;
    r.customProperties = std::move(*props);
    if (value.contains("lobbyProps") && value["lobbyProps"].is_array()) {
        for (const auto& p : value["lobbyProps"])
            if (p.is_string()) r.lobbyProperties.push_back(p.get<std::string>());
    }
    // Here players is the member list, not the count that roomInfo() reads. It is required, though
    // it may be empty.
    if (!value.contains("players") || !value["players"].is_array()) return std::nullopt;
    for (const auto& p : value["players"]) {
        auto pl = player(p);
        if (!pl) return std::nullopt;
        r.players.push_back(*pl);
    }
    // -1 means that no readable master was given.
    r.masterClientActor = int32(value.value("master", Json(-1))).value_or(-1);
    return r;
}

ServiceError error(const Json& value) {
    ServiceError e{ErrorCode::Internal, ""};
    if (!value.is_object()) return e;
    if (value.contains("code") && value["code"].is_string())
        e.code = errorCodeFromName(value["code"].get<std::string>()).value_or(ErrorCode::Internal);
    if (value.contains("message") && value["message"].is_string()) e.message = value["message"].get<std::string>();
    return e;
}

}  // namespace ludo::net::json
