// JSON helpers and error shapes of the wire protocol.
#include "server/net/Wire.h"

namespace ludo::server::wire {

std::optional<Json> parseObject(std::string_view text) {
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

std::optional<long long> integer(const Json& obj, const char* key, long long min, long long max) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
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

std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string httpError(ErrorCode code, std::string_view message) {
    Json body{{"error", {{"code", errorCodeName(code)}, {"message", message}}}};
    return dump(body);
}

std::string wsError(ErrorCode code, std::string_view message, std::string_view re) {
    Json body{{"t", "error"}, {"code", errorCodeName(code)}, {"message", message}, {"re", re}};
    return dump(body);
}

unsigned httpStatusFor(ErrorCode code) {
    switch (code) {
        case ErrorCode::NotAuthenticated:
        case ErrorCode::InvalidCredentials:
        case ErrorCode::TokenExpired:
        case ErrorCode::TokenInvalid:
            return 401;
        case ErrorCode::InvalidTitle:
            return 403;
        case ErrorCode::AccountNotFound:
        case ErrorCode::FriendNotFound:
        case ErrorCode::RoomNotFound:
            return 404;
        case ErrorCode::EmailTaken:
        case ErrorCode::FriendExists:
        case ErrorCode::RoomNameTaken:
            return 409;
        case ErrorCode::LimitExceeded:
            return 429;
        case ErrorCode::NotConfigured:
            return 501;
        case ErrorCode::Internal:
            return 500;
        default:
            return 400;
    }
}

}  // namespace ludo::server::wire
