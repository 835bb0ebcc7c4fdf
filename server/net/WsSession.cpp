// WebSocket session plumbing: accept, read loop, write queue, close.
#include "server/net/WsSession.h"

#include <boost/asio/post.hpp>

#include "base/Log.h"

namespace ludo::server {

WsSession::WsSession(Socket&& socket, const ServerSettings& settings,
                     std::unique_ptr<ConnectionLimiter::Slot> slot)
    : ws_(std::move(socket), GatheringSocket::Bound{settings.maxQueuedBytes, settings.maxQueuedMessages}),
      settings_(settings),
      slot_(std::move(slot)),
      limiter_(settings.requestsPerSecond, settings.requestBurst),
      helloTimer_(ws_.get_executor()),
      idleTimer_(ws_.get_executor()) {
    beast::error_code ec;
    auto ep = ws_.next_layer().socket().remote_endpoint(ec);
    remote_ = ec ? std::string("?") : ep.address().to_string();
}

WsSession::~WsSession() = default;

void WsSession::run(http::request<http::string_body> request) {
    ws_.next_layer().setOwner(weak_from_this(), [this] { dropSlowReader(); });
    // The stream's own idle timer would be moved on every message read; silence is watched by
    // watchIdle instead. The handshake bound stays the stream's (upgrade and close).
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::chrono::seconds(settings_.handshakeTimeoutSeconds);
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    // Pings and pongs of the peer count as traffic, as data does.
    ws_.control_callback([this](websocket::frame_type, beast::string_view) { heard_ = true; });
    ws_.read_message_max(settings_.maxMessageBytes);
    ws_.auto_fragment(false);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
        res.set(http::field::server, "ludo-server");
    }));
    ws_.async_accept(request,
                     beast::bind_front_handler(&WsSession::onAccept, shared_from_this()));
}

void WsSession::onAccept(beast::error_code ec) {
    if (ec) return fail(ec, "accept");
    // The first message must come soon, or the connection is only holding a slot.
    helloTimer_.expires_after(std::chrono::seconds(settings_.handshakeTimeoutSeconds));
    helloTimer_.async_wait([weak = weak_from_this()](beast::error_code tec) {
        if (tec) return;
        if (auto self = weak.lock())
            self->closeNow(websocket::close_code::policy_error, "hello time-out");
    });
    onOpen();
    watchIdle();
    doRead();
}

void WsSession::watchIdle() {
    idleTimer_.expires_after(std::chrono::milliseconds(settings_.idleTimeoutSeconds * 250));
    idleTimer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
        if (ec) return;
        if (auto self = weak.lock()) self->onIdleTick();
    });
}

// A quiet but live client answers the ping sent after half the idle time-out and stays; one
// silent for the whole time-out is cut (as a lost connection: its seat is held).
void WsSession::onIdleTick() {
    if (closed_) return;
    silentTicks_ = heard_ ? 0 : silentTicks_ + 1;
    heard_ = false;
    if (silentTicks_ >= 4) {
        ws_.next_layer().close();  // the pending read fails and ends the session
        return;
    }
    if (silentTicks_ >= 2 && !pinging_ && !closing_) {
        pinging_ = true;
        ws_.async_ping({}, [self = shared_from_this()](beast::error_code) { self->pinging_ = false; });
    }
    watchIdle();
}

void WsSession::helloDone() { helloTimer_.cancel(); }

void WsSession::doRead() {
    ws_.async_read(buffer_, beast::bind_front_handler(&WsSession::onRead, shared_from_this()));
}

void WsSession::onRead(beast::error_code ec, std::size_t) {
    heard_ = true;
    if (ec == websocket::error::message_too_big) {
        // The stream is failed after this; say why in the log, the peer sees 1009.
        log("WebSocket message over the size limit from " + remote_);
        return fail(ec, "read");
    }
    if (ec == websocket::error::closed) goodbye_ = true;  // the peer sent a close frame
    if (ec) return fail(ec, "read");
    if (!closing_) {
        if (!ws_.got_text()) {
            closeNow(websocket::close_code::bad_payload, "text frames only");
        } else {
            auto data = buffer_.cdata();
            try {
                onMessage(std::string_view(static_cast<const char*>(data.data()), data.size()));
            } catch (const std::exception& e) {
                // A fault of ours on this message: this connection ends, the server goes on.
                log("WebSocket message from " + remote_ + " ended the connection: " + e.what());
                closeNow(websocket::close_code::internal_error, "internal error");
            }
        }
    }
    buffer_.consume(buffer_.size());
    doRead();
}

// A reader this far behind would make the server hold its backlog for ever. It cannot be sent a
// close either (it does not read), so its connection goes at once, and with it all it held.
void WsSession::dropSlowReader() {
    if (closed_) return;
    log("Dropping slow WebSocket reader " + remote_);
    closing_ = true;
    ws_.next_layer().close();
    finish();
}

void WsSession::close(websocket::close_code code, std::string reason) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
        self->closeNow(code, std::move(reason));
    });
}

void WsSession::shutdown() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
        if (!self->closing()) self->onShutdown();
    });
}

void WsSession::closeNow(websocket::close_code code, std::string reason) {
    if (closing_ || closed_) return;
    closing_ = true;
    helloTimer_.cancel();
    // Close reasons are limited to 123 bytes by the framing.
    if (reason.size() > 120) reason.resize(120);
    closeReason_ = websocket::close_reason(code, reason);
    ws_.next_layer().outbox()->endData();
    doClose();
}

void WsSession::doClose() {
    // The close frame follows what is queued; a peer that never answers the close is bounded
    // by the handshake time-out.
    ws_.async_close(closeReason_, beast::bind_front_handler(&WsSession::onClose, shared_from_this()));
}

void WsSession::onClose(beast::error_code ec) {
    if (ec) return fail(ec, "close");
    finish();
}

void WsSession::fail(beast::error_code ec, const char* what) {
    // Ordinary ends of a connection are not worth a line.
    if (ec != asio::error::operation_aborted && ec != websocket::error::closed &&
        ec != asio::error::eof && ec != asio::error::connection_reset &&
        ec != beast::error::timeout && ec != asio::error::broken_pipe) {
        log(std::string("WebSocket ") + what + " from " + remote_ + ": " + ec.message());
    }
    finish();
}

void WsSession::finish() {
    helloTimer_.cancel();
    idleTimer_.cancel();
    ws_.next_layer().outbox()->endData();
    if (closed_) return;
    closed_ = true;
    onClosed();
}

}  // namespace ludo::server
