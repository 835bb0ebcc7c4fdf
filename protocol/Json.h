// JSON as the wire carries it: parsing that never throws, typed field reads with bounds, and a
// dump that survives invalid UTF-8. Shared by the clients, the services' transports and the codec.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo::json {

using Json = nlohmann::json;

// The wire protocol's version: the hello of every WebSocket carries it as "v".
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
// A list of texts; a missing field is an empty list.
std::optional<std::vector<std::string>> textListField(const Json& obj, const char* key,
                                                      std::size_t maxItems, std::size_t maxLength);
// A 32-bit integer value.
std::optional<int> int32(const Json& value);

// Dumps without throwing on invalid UTF-8 (replaced), since texts come from peers.
std::string dump(const Json& value);

}  // namespace ludo::json
