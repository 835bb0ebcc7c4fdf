// Chat commands from the wire to the chat service, and its messages back.
#include "server/net/ChatSession.h"

#include <boost/asio/post.hpp>

#include "server/core/Commands.h"
#include "server/core/Services.h"
#include "protocol/ChatCodec.h"
#include "server/net/ServerContext.h"

namespace ludo::server {
ChatSession::ChatSession(Socket&& socket, ServerContext& context,
                         std::unique_ptr<ConnectionLimiter::Slot> slot)
    : ServiceSession(std::move(socket), context.settings, std::move(slot)), context_(context) {}

// Each check returns before connect is reached, so a refused hello leaves connection_ empty and
// authenticated() stays false.
void ChatSession::hello(const wire::Json& msg) {
    if (!acceptVersion(msg)) return;
    auto decoded = codec::decodeChatHello(msg);
    if (!decoded) {
        send(wire::wsError(ErrorCode::InvalidRequest, decoded.error().message, "hello"));
        return closeNow(websocket::close_code::policy_error, "malformed hello");
    }
    const auto& h = decoded.value();
    if (context_.stopping()) return closeNow(websocket::close_code::going_away, "server is shutting down");
    if (!context_.busUsable()) return refuseUnavailable();
    // The sink is handed to the chat service, so it holds the session weakly: a shared pointer
    // there would keep a closed session alive for as long as the service kept the sink.
    std::weak_ptr<WsSession> weak = weak_from_this();
    auto sink = [weak](ChatMessage message) {
        if (auto s = weak.lock()) {
            // The service calls the sink with its lock held. Posting returns at once and leaves
            // encoding, sending and closing to the session's own executor, in deliver.
            boost::asio::post(s->executor(), [s, message = std::move(message)]() mutable {
                static_cast<ChatSession&>(*s).deliver(std::move(message));
            });
        }
    };
    auto result = context_.services.chat().connect(h.auth, h.appId, h.appVersion, sink);
    if (!result) return refuseHello(result.error().code);
    connection_ = result.value();
    helloDone();
}

void ChatSession::command(const std::string& type, const wire::Json& msg) {
    auto decoded = codec::decodeChatCommand(type, msg);
    if (!decoded) return refuse(decoded.error().code, decoded.error().message, type);
    auto& chat = context_.services.chat();
    // Needs a completed hello: connection_ is dereferenced without a check.
    const auto id = *connection_;
    // connection_ stays set here, so onClosed still has an id to disconnect from the service.
    if (std::holds_alternative<chatc::Bye>(decoded.value())) return closeNow(websocket::close_code::normal, "bye");
    Status status = core::execute(chat, id, decoded.value());
    if (!status) refuse(status.error().code, status.error().message, type);
}

void ChatSession::deliver(ChatMessage message) {
    const bool bye = std::holds_alternative<chat::Disconnected>(message);
    send(codec::encode(message));
    if (bye) {
        // The service has already ended this connection; with the id cleared, onClosed does not
        // disconnect it a second time.
        connection_.reset();
        closeNow(websocket::close_code::going_away, "disconnected by the server");
    }
}

void ChatSession::onOpen() { context_.sessions.add(shared_from_this()); }

void ChatSession::onShutdown() {
    if (connection_) {
        // The service tells the others in the room and answers with a goodbye, which closes.
        auto id = *connection_;
        // Cleared before the call, from a copy of the id, so that onClosed finds nothing left to
        // disconnect.
        connection_.reset();
        context_.services.chat().disconnect(id, true);
    } else {
        closeNow(websocket::close_code::going_away, "server is shutting down");
    }
}

void ChatSession::onClosed() {
    context_.sessions.remove(this);
    // Empty when no hello succeeded, or when deliver or onShutdown has already given the id up.
    if (connection_) {
        context_.services.chat().disconnect(*connection_, false);
        connection_.reset();
    }
}

}  // namespace ludo::server
