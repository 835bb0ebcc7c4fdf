// The realtime and chat messages as JSON text: what the server sends (encode) and the pieces of
// what clients send (payloads, properties, room options), each checked for type and size.
#pragma once

#include <optional>
#include <string>

#include "platform/Realtime.h"
#include "server/core/ChatMessages.h"
#include "server/core/RealtimeMessages.h"
#include "server/net/Wire.h"

namespace ludo::server::wire {

std::string encode(const core::RealtimeMessage& message);
std::string encode(const core::ChatMessage& message);

// {"name": int | text, ...}; other value types are refused.
std::optional<RoomProperties> propertiesField(const Json& obj, const char* key);
std::optional<std::vector<std::string>> textListField(const Json& obj, const char* key,
                                                      std::size_t maxItems, std::size_t maxLength);
std::optional<RoomOptions> roomOptionsField(const Json& obj, const char* key);

Json toJson(const RoomProperties& properties);
Json toJson(const RealtimePlayer& player);
Json toJson(const RoomInfo& room);

}  // namespace ludo::server::wire
