// Small helpers shared by the HTTP and WebSocket sides: JSON parsing that never throws, typed
// field reads with bounds, and the error shapes every answer uses.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ServiceError.h"

namespace ludo::server::wire {

using Json = nlohmann::json;

constexpr int kProtocolVersion = 1;

// Parses a JSON object; anything else (bad syntax, an array, a number) is empty.
std::optional<Json> parseObject(std::string_view text);

// Field reads: empty when missing, of the wrong type or beyond the bound.
std::optional<std::string> text(const Json& obj, const char* key, std::size_t maxLength,
                                bool allowEmpty = false);
// An optional text field: "" when missing, empty when of the wrong type or beyond the bound.
std::optional<std::string> optionalText(const Json& obj, const char* key, std::size_t maxLength);
std::optional<long long> integer(const Json& obj, const char* key, long long min, long long max);
std::optional<bool> boolean(const Json& obj, const char* key);

// {"error":{"code":"...","message":"..."}} for HTTP bodies.
std::string httpError(ErrorCode code, std::string_view message);
// {"t":"error","code":"...","message":"...","re":"<type>"} for WebSocket answers.
std::string wsError(ErrorCode code, std::string_view message, std::string_view re);

// HTTP status that goes with an error code.
unsigned httpStatusFor(ErrorCode code);

// Dumps without throwing on invalid UTF-8 (replaced), since texts come from clients.
std::string dump(const Json& value);

}  // namespace ludo::server::wire
