// HTTP connection handling: health, backend routes, WebSocket upgrades.
#include "server/net/HttpSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>

#include "base/Log.h"
#include "server/net/BackendRoutes.h"
#include "server/net/ChatSession.h"
#include "server/net/RealtimeSession.h"
#include "server/net/ServerContext.h"
#include "server/net/Wire.h"

namespace ludo::server {

namespace websocket = beast::websocket;

HttpSession::HttpSession(Socket&& socket, ServerContext& context,
                         std::unique_ptr<ConnectionLimiter::Slot> slot)
    : stream_(std::move(socket)),
      context_(context),
      slot_(std::move(slot)) {}

void HttpSession::run() {
    // Start on the strand the socket was made with.
    boost::asio::dispatch(stream_.get_executor(),
                          beast::bind_front_handler(&HttpSession::doRead, shared_from_this()));
}

void HttpSession::doRead() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(context_.settings.maxHeaderBytes));
    parser_->body_limit(context_.settings.maxBodyBytes);
    // Covers both a slow sender and an idle keep-alive connection.
    stream_.expires_after(std::chrono::seconds(context_.settings.handshakeTimeoutSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::onRead, shared_from_this()));
}

void HttpSession::onRead(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream) return doClose();
    if (ec == http::error::body_limit) {
        return reply(413, wire::httpError(ErrorCode::InvalidRequest, "request body too large"), false);
    }
    if (ec == http::error::header_limit) {
        return reply(431, wire::httpError(ErrorCode::InvalidRequest, "request header too large"), false);
    }
    if (ec == beast::error::timeout) return doClose();
    if (ec && ec.category() == http::make_error_code(http::error::bad_method).category()) {
        // Any other parse error: the request is not HTTP we understand.
        return reply(400, wire::httpError(ErrorCode::InvalidRequest, "malformed HTTP request"), false);
    }
    if (ec) return fail(ec, "read");
    handle(parser_->release());
}

void HttpSession::handle(http::request<http::string_body>&& request) {
    version_ = request.version();
    const bool keepAlive = request.keep_alive();
    if (!slot_) {
        log("Refused a request: too many connections from one address");
        return reply(429, wire::httpError(ErrorCode::LimitExceeded, "too many connections from this address"), false);
    }
    if (context_.stopping()) {
        return reply(503, wire::httpError(ErrorCode::Internal, "server is shutting down"), false);
    }
    std::string target(request.target());
    if (auto q = target.find('?'); q != std::string::npos) target.resize(q);

    if (websocket::is_upgrade(request)) {
        stream_.expires_never();
        if (target == "/v1/realtime") {
            auto session = std::make_shared<RealtimeSession>(stream_.release_socket(), context_, std::move(slot_));
            session->run(std::move(request));
            return;
        }
        if (target == "/v1/chat") {
            auto session = std::make_shared<ChatSession>(stream_.release_socket(), context_, std::move(slot_));
            session->run(std::move(request));
            return;
        }
        return reply(404, wire::httpError(ErrorCode::InvalidRequest, "no WebSocket service at this path"), false);
    }

    if (target == "/health") {
        if (request.method() != http::verb::get && request.method() != http::verb::head)
            return reply(405, wire::httpError(ErrorCode::InvalidRequest, "use GET"), keepAlive);
        return reply(200, R"({"status":"ok","protocol":1})", keepAlive);
    }
    if (target.rfind("/v1/", 0) != 0) {
        return reply(404, wire::httpError(ErrorCode::InvalidRequest, "unknown route"), keepAlive);
    }
    if (request.method() != http::verb::post) {
        return reply(405, wire::httpError(ErrorCode::InvalidRequest, "backend routes take POST"), keepAlive);
    }
    std::string bearer;
    if (auto auth = request.find(http::field::authorization); auth != request.end()) {
        auto raw = auth->value();
        std::string_view value(raw.data(), raw.size());
        if (value.size() > 7 && value.substr(0, 7) == "Bearer ") bearer = std::string(value.substr(7));
    }
    // Store and hashing work blocks; it runs on the backend pool and the answer comes back to
    // this connection's strand.
    context_.runBlocking([self = shared_from_this(), target = std::move(target),
                          body = std::move(request.body()), bearer = std::move(bearer), keepAlive]() {
        HttpAnswer answer = self->context_.backend.handle(target, body, bearer);
        boost::asio::post(self->stream_.get_executor(), [self, answer = std::move(answer), keepAlive]() mutable {
            self->reply(answer.status, std::move(answer.body), keepAlive);
        });
    });
}

void HttpSession::reply(unsigned status, std::string body, bool keepAlive) {
    response_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), version_);
    response_->set(http::field::server, "ludo-server");
    response_->set(http::field::content_type, "application/json");
    response_->keep_alive(keepAlive);
    response_->body() = std::move(body);
    response_->prepare_payload();
    stream_.expires_after(std::chrono::seconds(context_.settings.handshakeTimeoutSeconds));
    http::async_write(stream_, *response_,
                      beast::bind_front_handler(&HttpSession::onWrite, shared_from_this(), keepAlive));
}

void HttpSession::onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "write");
    response_.reset();
    if (!keepAlive) return doClose();
    doRead();
}

void HttpSession::doClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
}

void HttpSession::fail(beast::error_code ec, const char* what) {
    if (ec == boost::asio::error::operation_aborted || ec == beast::error::timeout ||
        ec == boost::asio::error::connection_reset || ec == boost::asio::error::eof)
        return;
    log(std::string("HTTP ") + what + ": " + ec.message());
}

}  // namespace ludo::server
