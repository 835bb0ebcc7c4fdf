// The message gate shared by the realtime and chat sessions.
#include "server/net/ServiceSession.h"

namespace ludo::server {
namespace {

// Strikes add up over the whole life of the session, and good requests in between do not clear
// them.
constexpr int kMaxStrikes = 20;

}  // namespace

void ServiceSession::refuse(ErrorCode code, std::string_view message, std::string_view re) {
    send(wire::wsError(code, message, re));
    // The error is queued before the close because closeNow ends the outgoing data, and a later
    // send would be dropped. With 19 strikes already counted, this refusal makes 20 and closes.
    if (++strikes_ >= kMaxStrikes) closeNow(websocket::close_code::policy_error, "too many bad requests");
}

bool ServiceSession::acceptVersion(const wire::Json& hello) {
    auto version = wire::integer(hello, "v", 0, 1000);
    // A missing or unreadable version is refused just like a wrong one.
    if (version && *version == wire::kProtocolVersion) return true;
    send(wire::wsError(ErrorCode::InvalidRequest, "unsupported protocol version", "hello"));
    closeNow(websocket::close_code::policy_error, "unsupported protocol version");
    return false;
}

void ServiceSession::refuseHello(ErrorCode code) {
    wire::Json bye{{"t", "bye"}, {"cause", "auth"},
                   {"error", {{"code", errorCodeName(code)}, {"message", "authentication failed"}}}};
    send(wire::dump(bye));
    closeNow(websocket::close_code::policy_error, "authentication failed");
}

void ServiceSession::refuseUnavailable() {
    wire::Json bye{{"t", "bye"}, {"cause", "unavailable"},
                   {"error", {{"code", errorCodeName(ErrorCode::Internal)},
                              {"message", "This node has lost its shared state; try another address"}}}};
    send(wire::dump(bye));
    closeNow(websocket::close_code::try_again_later, "shared state lost");
}

// The text points into the read buffer, which is emptied after this returns, so anything kept
// longer must be copied.
void ServiceSession::onMessage(std::string_view text) {
    auto msg = wire::parseObject(text);
    if (!msg) return refuse(ErrorCode::InvalidRequest, "message is not a JSON object", "");
    auto type = wire::text(*msg, "t", 32);
    if (!type) return refuse(ErrorCode::InvalidRequest, "missing message type \"t\"", "");
    // Before login a malformed message costs one strike, but a well-formed one of another type
    // closes at once.
    if (!authenticated()) {
        if (*type != "hello") {
            send(wire::wsError(ErrorCode::NotAuthenticated, "hello expected first", *type));
            return closeNow(websocket::close_code::policy_error, "hello expected first");
        }
        return hello(*msg);
    }
    // Hellos are not counted against the rate. A command over it earns a strike, so a client that
    // keeps flooding is closed.
    if (!allowRequest()) return refuse(ErrorCode::LimitExceeded, "too many requests", *type);
    command(*type, *msg);
}

}  // namespace ludo::server
