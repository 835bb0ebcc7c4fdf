// One WebSocket connection: accepts the upgrade, reads messages one at a time, and sends through
// its socket's ordered queue, which any thread may write to (a room entry leaves from the thread
// that appended it). The session keeps itself alive through shared_from_this while a read or
// write is pending; everything else it does runs on its own strand. Realtime and chat sessions
// derive from it and give meaning to the messages.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "server/net/ConnectionLimiter.h"
#include "server/core/RateLimiter.h"
#include "server/net/GatheringSocket.h"
#include "server/net/ServerSettings.h"
#include "server/net/Socket.h"

namespace ludo::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;

class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(Socket&& socket, const ServerSettings& settings,
              std::unique_ptr<ConnectionLimiter::Slot> slot);
    virtual ~WsSession();

    // Completes the upgrade that the HTTP session has read.
    void run(http::request<http::string_body> request);

    // Sends a text message after everything sent before it, now if nothing waits; safe from
    // any thread. Nothing is sent once the session is closing.
    void send(std::string_view text) { ws_.next_layer().outbox()->sendText(text); }

    // Sends a close frame with the reason after what is queued; safe from any thread.
    void close(websocket::close_code code, std::string reason);

    // Ends the session because the server stops: the service is told, the client gets a last
    // message and a going-away close. Safe from any thread.
    void shutdown();

    const std::string& remoteAddress() const { return remote_; }
    // The session's strand: where its reads, its timers and its closing run.
    Strand executor() { return ws_.get_executor(); }
    // The session's outgoing queue, for senders on other threads; it outlives the session
    // (writes to it are dropped then).
    std::shared_ptr<GatheringSocket::Outbox> outbox() const { return ws_.next_layer().outbox(); }

protected:
    // All of these run on the session's strand.
    virtual void onOpen() {}
    virtual void onMessage(std::string_view text) = 0;
    virtual void onClosed() {}
    virtual void onShutdown() { closeNow(websocket::close_code::going_away, "server is shutting down"); }

    // Call from the strand only.
    void closeNow(websocket::close_code code, std::string reason);
    bool closing() const { return closing_ || closed_; }
    // The connection ended with a close frame either way, not by a cut (a transport error or
    // a socket that just went away).
    bool endedWithGoodbye() const { return goodbye_ || closing_; }
    bool allowRequest() { return limiter_.allow(); }
    // Cancels the hello deadline once the first message authenticated the session.
    void helloDone();
    const ServerSettings& settings() const { return settings_; }

private:
    void onAccept(beast::error_code ec);
    void doRead();
    void onRead(beast::error_code ec, std::size_t bytes);
    void dropSlowReader();
    void doClose();
    void onClose(beast::error_code ec);
    void fail(beast::error_code ec, const char* what);
    void watchIdle();
    void onIdleTick();
    void finish();

    websocket::stream<GatheringSocket> ws_;
    beast::flat_buffer buffer_;
    const ServerSettings& settings_;
    std::unique_ptr<ConnectionLimiter::Slot> slot_;
    std::string remote_;
    core::RateLimiter limiter_;
    asio::steady_timer helloTimer_;
    // Silence is noticed by a tick every quarter of the idle time-out rather than by a timer
    // moved on every read: a busy connection costs nothing per message.
    asio::steady_timer idleTimer_;
    bool heard_ = false;         // a frame arrived since the last tick
    int silentTicks_ = 0;
    bool pinging_ = false;
    bool closing_ = false;   // a close frame is queued or sent
    bool closed_ = false;    // onClosed has run
    bool goodbye_ = false;   // the peer closed with a close frame
    websocket::close_reason closeReason_;
};

}  // namespace ludo::server
