// The one JSON codec of the realtime protocol, for both ends of the WebSocket: what the service
// tells a client (RealtimeMessage) and what a client asks (hello, RealtimeCommand). Encoding
// never fails; decoding never throws and answers a malformed message with the reason.
// The format and its version are documented in docs/protocol.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/Json.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/ServiceError.h"

namespace ludo::codec {

using json::Json;

// --- service to client ----------------------------------------------------------------------
std::string encode(const RealtimeMessage& message);
// The error says what was wrong, as the tail of a log line ("event ignored: malformed").
Result<RealtimeMessage> decodeRealtimeMessage(std::string_view text);

// --- client to service ----------------------------------------------------------------------
std::string encode(const rtc::Hello& hello);
std::string encode(const RealtimeCommand& command);
// msg is a typed object (its "t" is type); InvalidRequest says which field is missing or bad.
Result<rtc::Hello> decodeRealtimeHello(const Json& msg);
Result<RealtimeCommand> decodeRealtimeCommand(const std::string& type, const Json& msg);

// --- pieces, shared with the chat codec and the tests ------------------------------------------
Json toJson(const RoomProperties& properties);
Json toJson(const EventPayload& payload);
Json toJson(const RealtimePlayer& player);
Json toJson(const RoomInfo& room);
Json toJson(const ServiceError& error);
// {"t":"error","code":...,"message":...,"re":...}: a refused request, on either service.
std::string encodeRefusal(const ServiceError& error, std::string_view re);

std::optional<RoomProperties> properties(const Json& value);
std::optional<EventPayload> payload(const Json& value);
std::optional<RealtimePlayer> player(const Json& value);
std::optional<RoomInfo> roomInfo(const Json& value);
std::optional<RealtimeRoom> room(const Json& value);
std::optional<RoomOptions> roomOptions(const Json& value);
// {"code":"...","message":"..."}; unknown codes read as Internal.
ServiceError error(const Json& value);

}  // namespace ludo::codec
