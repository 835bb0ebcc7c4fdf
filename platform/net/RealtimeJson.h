// JSON pieces of the realtime protocol as the clients read and write them: properties,
// payloads, players, rooms and errors. Reads never throw; a malformed piece is empty.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "platform/Realtime.h"

namespace ludo::net::json {

using Json = nlohmann::json;

Json fromProperties(const RoomProperties& properties);
Json fromPayload(const EventPayload& payload);
std::string dump(const Json& value);

std::optional<RoomProperties> properties(const Json& value);
std::optional<EventPayload> payload(const Json& value);
std::optional<RealtimePlayer> player(const Json& value);
std::optional<RoomInfo> roomInfo(const Json& value);
std::optional<RealtimeRoom> room(const Json& value);
// {"code":"...","message":"..."}; unknown codes read as Internal.
ServiceError error(const Json& value);

}  // namespace ludo::net::json
