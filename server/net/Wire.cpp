// JSON helpers and error shapes of the wire protocol.
#include "server/net/Wire.h"

#include "protocol/RealtimeCodec.h"

namespace ludo::server::wire {

// The body is built as JSON and then dumped, so quotes or control characters in the message are
// escaped rather than breaking the answer.
std::string httpError(ErrorCode code, std::string_view message) {
    Json body{{"error", {{"code", errorCodeName(code)}, {"message", message}}}};
    return dump(body);
}

// The shape comes from the realtime codec, so refusals written here and those encoded there cannot
// drift apart.
std::string wsError(ErrorCode code, std::string_view message, std::string_view re) {
    return codec::encodeRefusal(serviceError(code, std::string(message)), re);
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
        // Codes without a case of their own, InvalidRequest among them, count as the client's
        // mistake. A new code for a server fault needs its own case, or it is answered with 400.
        default:
            return 400;
    }
}

}  // namespace ludo::server::wire
