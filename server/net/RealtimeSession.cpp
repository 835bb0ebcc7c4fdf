// Realtime commands from the wire to the room service, and its messages back.
#include "server/net/RealtimeSession.h"

#include <boost/asio/post.hpp>

#include <cstdint>

#include "base/Log.h"
#include "server/core/Commands.h"
#include "server/core/Services.h"
#include "protocol/RealtimeCodec.h"
#include "server/net/ServerContext.h"

namespace ludo::server {
RealtimeSession::RealtimeSession(Socket&& socket, ServerContext& context,
                                 std::unique_ptr<ConnectionLimiter::Slot> slot)
    : ServiceSession(std::move(socket), context.settings, std::move(slot)), context_(context) {}

void RealtimeSession::hello(const wire::Json& msg) {
    if (!acceptVersion(msg)) return;
    auto decoded = codec::decodeRealtimeHello(msg);
    if (!decoded) {
        send(wire::wsError(ErrorCode::InvalidRequest, decoded.error().message, "hello"));
        return closeNow(websocket::close_code::policy_error, "malformed hello");
    }
    const auto& h = decoded.value();
    if (context_.stopping()) {
        return closeNow(websocket::close_code::going_away, "server is shutting down");
    }
    // Both sinks are called under the room service's locks, in the order the service decided:
    // each message is written (or queued behind what waits) right here, on the calling thread,
    // which keeps that order up to the socket. Only a goodbye needs the strand, to close after it.
    auto box = outbox();
    std::weak_ptr<WsSession> weak = weak_from_this();
    auto sink = [box, weak](RealtimeMessage message) {
        const bool bye = std::holds_alternative<rt::Disconnected>(message);
        box->sendText(codec::encode(message));
        if (!bye) return;
        if (auto s = weak.lock())
            boost::asio::post(s->executor(), [s] { static_cast<RealtimeSession&>(*s).disconnected(); });
    };
    // The room's entries come shared: encoded once, by the first receiver, and the same bytes
    // written for every receiver.
    auto entrySink = [box](const core::SharedRoomEntry& entry) { box->sendText(entry->text()); };
    // New joins need the bus this node shares rooms on; without it the client tries elsewhere.
    if (!context_.busUsable()) return refuseUnavailable();
    auto result = context_.services.rooms().connect(h.auth, h.appId, h.gameVersion, sink, remoteAddress(), h.features,
                                                    entrySink);
    if (!result) return refuseHello(result.error().code);
    connection_ = result.value();
    helloDone();
}

void RealtimeSession::command(const std::string& type, const wire::Json& msg) {
    auto decoded = codec::decodeRealtimeCommand(type, msg);
    if (!decoded) return refuse(decoded.error().code, decoded.error().message, type);
    auto& rooms = context_.services.rooms();
    const auto id = *connection_;
    if (std::holds_alternative<rtc::Bye>(decoded.value())) return closeNow(websocket::close_code::normal, "bye");
    Status status = core::execute(rooms, id, decoded.value());
    if (!status) refuse(status.error().code, status.error().message, type);
}

void RealtimeSession::disconnected() {
    connection_.reset();  // the service has already forgotten it
    closeNow(websocket::close_code::going_away, "disconnected by the server");
}

void RealtimeSession::onOpen() { context_.sessions.add(shared_from_this()); }

void RealtimeSession::onShutdown() {
    if (connection_) {
        // The service tells the others in the room and answers with a goodbye, which closes.
        auto id = *connection_;
        connection_.reset();
        context_.services.rooms().disconnect(id, DisconnectCause::ServerDisconnect);
    } else {
        closeNow(websocket::close_code::going_away, "server is shutting down");
    }
}

void RealtimeSession::onClosed() {
    context_.sessions.remove(this);
    if (connection_) {
        // A close frame is a goodbye; anything else is a cut, for which the room holds the seat.
        context_.services.rooms().disconnect(*connection_, endedWithGoodbye() ? DisconnectCause::DisconnectByClient
                                                                              : DisconnectCause::ConnectionLost);
        connection_.reset();
    }
}

}  // namespace ludo::server
