// Small helpers shared by the HTTP and WebSocket sides: JSON parsing that never throws, typed
// field reads with bounds, and the error shapes every answer uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Json.h"
#include "protocol/ServiceError.h"

namespace ludo::server::wire {

using json::Json;

using json::kProtocolVersion;
using json::parseObject;
using json::text;
using json::optionalText;
using json::integer;
using json::boolean;
using json::textListField;
using json::dump;

// {"error":{"code":"...","message":"..."}} for HTTP bodies.
std::string httpError(ErrorCode code, std::string_view message);
// {"t":"error","code":"...","message":"...","re":"<type>"} for WebSocket answers.
std::string wsError(ErrorCode code, std::string_view message, std::string_view re);

// HTTP status that goes with an error code.
unsigned httpStatusFor(ErrorCode code);

}  // namespace ludo::server::wire
