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

// Runs one connection as a loop of asynchronous steps: read the header, check it, read the body,
// route the request, write the answer, then read again or close. Just one step is pending at a
// time, which is why the parser, the response and the version can be plain members reused from
// request to request. Each pending handler holds a shared pointer to the session, so the session
// ends when a step returns without starting another. An upgrade leaves the loop by moving the
// socket and the slot into a WebSocket session.
HttpSession::HttpSession(Socket&& socket, ServerContext& context, std::unique_ptr<ConnectionLimiter::Slot> slot)
    : stream_(std::move(socket)),
      context_(context),
      framing_(context.settings),
      buffer_(framing_.makeBuffer()),
      slot_(std::move(slot)) {}

void HttpSession::run() {
    // Start on the strand the socket was made with.
    boost::asio::dispatch(stream_.get_executor(),
                          beast::bind_front_handler(&HttpSession::doRead, shared_from_this()));
}

void HttpSession::doRead() {
    // A Beast parser reads a single message, so each request gets a new one. buffer_ is kept,
    // because it may already hold the first bytes of the next request.
    parser_.emplace();
    framing_.configure(*parser_);
    // Covers both a slow sender and an idle keep-alive connection.
    stream_.expires_after(std::chrono::seconds(context_.settings.handshakeTimeoutSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::onHeader, shared_from_this()));
}

// Returns true when an answer has been started, and the caller must then stop. These answers end
// the connection, since after broken framing the start of the next request cannot be found.
bool HttpSession::refused(beast::error_code ec, bool headerDone) {
    if (auto refusal = framing_.refusalFor(ec, headerDone)) {
        reply(refusal->status, wire::httpError(ErrorCode::InvalidRequest, refusal->message), false);
        return true;
    }
    return false;
}

void HttpSession::onHeader(beast::error_code ec, std::size_t) {
    // The peer closed between requests, which is a normal end and needs no answer.
    if (ec == http::error::end_of_stream) return doClose();
    if (refused(ec, false)) return;
    if (ec) return fail(ec, "read");
    if (auto refusal = framing_.checkHeader(*parser_)) {
        return reply(refusal->status, wire::httpError(ErrorCode::InvalidRequest, refusal->message), false);
    }
    // A request without a body is complete once its header is read, so it goes straight on to the
    // shared handling.
    if (parser_->is_done()) return onRead({}, 0);
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::onRead, shared_from_this()));
}

void HttpSession::onRead(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream) return doClose();
    if (refused(ec, true)) return;
    if (ec) return fail(ec, "read");
    try {
        handle(parser_->release());
    } catch (const std::exception& e) {
        // A fault of ours on this request: the connection ends, the server goes on.
        log(std::string("HTTP request ended the connection: ") + e.what());
        doClose();
    }
}

void HttpSession::handle(http::request<http::string_body>&& request) {
    // Kept for reply, which builds the response with the version of the request it answers.
    version_ = request.version();
    const bool keepAlive = request.keep_alive();
    if (context_.stopping()) {
        return reply(503, wire::httpError(ErrorCode::Internal, "server is shutting down"), false);
    }
    std::string target(request.target());
    // Routes are compared without the query: "/health?x=1" is cut at index 7 and matches
    // "/health".
    if (auto q = target.find('?'); q != std::string::npos) target.resize(q);

    if (websocket::is_upgrade(request)) {
        // Takes the read deadline off before the socket leaves stream_; the 404 below gets a new
        // one from reply.
        stream_.expires_never();
        if (target == "/v1/realtime") {
            // The slot moves along with the socket, so the connection stays counted for as long as
            // the new session holds it. After this stream_ has no usable socket, so the branch
            // must return without a reply or another read.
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
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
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
        // "Bearer " is 7 characters, so "Bearer abc" gives "abc". A missing header, another scheme
        // or an empty token leaves bearer empty, and the request still goes on to the backend.
        if (value.size() > 7 && value.substr(0, 7) == "Bearer ") bearer = std::string(value.substr(7));
    }
    dispatch(std::move(target), std::move(request.body()), std::move(bearer), keepAlive);
}

// Hands the request to a worker and returns with no read pending; the next request is read only
// after this one's answer is written, so answers keep the order of requests.
void HttpSession::dispatch(std::string target, std::string body, std::string bearer, bool keepAlive) {
    // What one address may ask for before login is checked here, before any work is queued.
    const std::string& address = slot_ ? slot_->address() : std::string();
    if (auto over = context_.backend.admit(target, address)) {
        return reply(over->status, std::move(over->body), keepAlive, over->retryAfterSeconds);
    }
    // Store and hashing work blocks; it runs away from the network threads and the answer comes
    // back to this connection's strand.
    auto work = [self = shared_from_this(), target, body = std::move(body), bearer = std::move(bearer), address,
                 keepAlive]() {
        // Runs off the strand, so it uses only the captured values and the backend, not the
        // session's stream or response. Holding self keeps the session alive until the answer is
        // back.
        HttpAnswer answer = self->context_.backend.handle(target, body, bearer, address);
        boost::asio::post(self->stream_.get_executor(), [self, answer = std::move(answer), keepAlive]() mutable {
            self->reply(answer.status, std::move(answer.body), keepAlive, answer.retryAfterSeconds);
        });
    };
    // The target was copied into the work, not moved, because it is still needed here to choose
    // the queue.
    if (!BackendRoutes::checksPassword(target)) return context_.runBlocking(std::move(work));
    // False means the work was not taken, so the answer has to come from here, with a hint to
    // retry after one second.
    if (!context_.runHashing(std::move(work))) {
        reply(429, wire::httpError(ErrorCode::LimitExceeded, "too many password checks waiting, try again"), keepAlive,
              1);
    }
}

void HttpSession::reply(unsigned status, std::string body, bool keepAlive, int retryAfterSeconds) {
    // Held in a member because async_write only refers to the message, which must live until
    // onWrite.
    response_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), version_);
    response_->set(http::field::server, "ludo-server");
    response_->set(http::field::content_type, "application/json");
    if (retryAfterSeconds > 0) response_->set(http::field::retry_after, std::to_string(retryAfterSeconds));
    response_->keep_alive(keepAlive);
    response_->body() = std::move(body);
    // Sets the length header from the body, so it has to come after the body is in place.
    response_->prepare_payload();
    // Bounds the write as well, so a peer that does not read cannot hold the connection open
    // indefinitely.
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

// Closes the sending side only; the socket itself closes when the last handler lets go of the
// session. The error is ignored because the peer may already be gone.
void HttpSession::doClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
}

void HttpSession::fail(beast::error_code ec, const char* what) {
    // Time-outs, resets and peers that leave midway are everyday ends of a connection and are not
    // logged. Nothing is closed explicitly here: with no new step started, the session is released
    // and its slot with it.
    if (ec == boost::asio::error::operation_aborted || ec == beast::error::timeout ||
        ec == boost::asio::error::connection_reset || ec == boost::asio::error::eof ||
        ec == http::error::partial_message || ec == boost::asio::error::broken_pipe)
        return;
    log(std::string("HTTP ") + what + ": " + ec.message());
}

}  // namespace ludo::server
