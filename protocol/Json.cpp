// JSON helpers of the wire protocol.
#include "protocol/Json.h"

#include <algorithm>
#include <climits>

namespace ludo::json {

std::optional<Json> parseObject(std::string_view text) {
    // With exceptions off, a syntax error comes back as a discarded value instead of a throw, so
    // it has to be tested before the value is used.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::optional<std::string> text(const Json& obj, const char* key, std::size_t maxLength,
                                bool allowEmpty) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > maxLength || (!allowEmpty && s.empty())) return std::nullopt;
    return s;
}

std::optional<std::string> optionalText(const Json& obj, const char* key, std::size_t maxLength) {
    if (!obj.contains(key)) return std::string();
    return text(obj, key, maxLength, true);
}

// Reads only true integers: 3.0 is stored as a float and is refused, as is a missing key. Both
// bounds are inclusive.
std::optional<long long> integer(const Json& obj, const char* key, long long min, long long max) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
    // The parser stores non-negative integers as unsigned, and the largest of them do not fit long
    // long. Capping at 2^62 first keeps the cast from going negative: 18446744073709551615 becomes
    // 2^62, which still fails every smaller max.
    long long v = it->is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                 it->get<unsigned long long>(), 1ull << 62))
                                           : it->get<long long>();
    if (v < min || v > max) return std::nullopt;
    return v;
}

std::optional<bool> boolean(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<std::vector<std::string>> textListField(const Json& obj, const char* key,
                                                      std::size_t maxItems, std::size_t maxLength) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::vector<std::string>{};
    if (!it->is_array() || it->size() > maxItems) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& v : *it) {
        if (!v.is_string() || v.get_ref<const std::string&>().size() > maxLength) return std::nullopt;
        out.push_back(v.get<std::string>());
    }
    return out;
}

// The unsigned case is compared while still unsigned, so a huge number cannot wrap into range:
// 2147483647 passes and 2147483648 is refused. Negative numbers take the signed path below.
std::optional<int> int32(const Json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    auto i = v.get<long long>();
    if (i < INT_MIN || i > INT_MAX) return std::nullopt;
    return static_cast<int>(i);
}

std::string dump(const Json& value) {
    // An indent of -1 keeps the output on one line; the replace handler writes U+FFFD where the
    // bytes are not valid UTF-8.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ludo::json
