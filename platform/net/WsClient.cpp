// The client WebSocket plumbing.
#include "platform/net/WsClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace ludo::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Carries one connection through a chain of asynchronous steps: resolve, connect, handshake, then
// a read loop beside a write queue. Each step binds shared_from_this(), so the state outlives its
// WsClient while an operation is pending. The flags steer the chain: writing admits one write or
// close at a time, closing refuses new texts, and finished ends everything. Failures, a close by
// the server and a close by the client all meet in finish(), which reports to the owner once.
// Completions run only while the owner polls the io_context.
struct WsClient::State : std::enable_shared_from_this<WsClient::State> {
    State(asio::io_context& ioc, const NetOptions& o, std::string p, Handlers h)
        : resolver(ioc), ws(ioc), options(o), path(std::move(p)), handlers(std::move(h)) {}

    tcp::resolver resolver;
    websocket::stream<beast::tcp_stream> ws;
    NetOptions options;
    std::string path;
    Handlers handlers;
    beast::flat_buffer buffer;
    std::deque<std::string> queue;
    bool isOpen = false;
    bool writing = false;
    bool closing = false;
    bool finished = false;

    AddressChoice choice;
    // Index of the address that start() began with; tryNext() passes it to nextAddress() so that
    // the round can end.
    std::size_t first = 0;

    void start() {
        choice = currentAddress(options);
        first = choice.index;
        resolve();
    }
    void resolve() {
        resolver.async_resolve(choice.address.host, choice.address.port,
                               beast::bind_front_handler(&State::onResolve, shared_from_this()));
    }
    // A node that cannot be reached: the deployment's next address, once round the list.
    bool tryNext() {
        // A close by the client also makes a pending resolve or connect fail; that must not start
        // another attempt.
        if (closing || finished) return false;
        auto next = nextAddress(options, first, choice.index);
        if (!next) return false;
        choice = *next;
        // Drops the socket of the failed attempt before the same stream is used for the next
        // address.
        beast::get_lowest_layer(ws).close();
        resolve();
        return true;
    }
    void onResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return tryNext() ? void() : fail("resolve: " + ec.message());
        auto& lowest = beast::get_lowest_layer(ws);
        // The limit covers the connect, and running out of time lands in onConnect as an error, so
        // a silent node also leads to tryNext(). A setting of 2.5 seconds gives 2500 ms.
        lowest.expires_after(std::chrono::milliseconds(static_cast<long>(options.connectTimeoutSeconds * 1000)));
        lowest.async_connect(results, beast::bind_front_handler(&State::onConnect, shared_from_this()));
    }
    void onConnect(beast::error_code ec, tcp::endpoint) {
        if (ec) return tryNext() ? void() : fail("connect: " + ec.message());
        beast::error_code opt;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), opt);
        // From here the websocket stream keeps its own timeouts; the deadline set for the connect
        // would otherwise still be running and cut the connection.
        beast::get_lowest_layer(ws).expires_never();
        auto timeout = websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeout.handshake_timeout = std::chrono::milliseconds(static_cast<long>(options.connectTimeoutSeconds * 1000));
        ws.set_option(timeout);
        // A message over 1 MiB makes the read fail, which ends the connection.
        ws.read_message_max(1024 * 1024);
        ws.async_handshake(choice.address.host + ":" + choice.address.port, path,
                           beast::bind_front_handler(&State::onHandshake, shared_from_this()));
    }
    void onHandshake(beast::error_code ec) {
        // No other address is tried from here on: the node was reached, but the upgrade failed.
        if (ec) return fail("handshake: " + ec.message());
        // Set before onOpen, so that a send() from that handler can start writing at once. Texts
        // queued before the upgrade, such as the hello of NetRealtime, go out with the doWrite()
        // below.
        isOpen = true;
        if (handlers.onOpen) handlers.onOpen();
        doRead();
        doWrite();
    }
    void doRead() {
        ws.async_read(buffer, beast::bind_front_handler(&State::onRead, shared_from_this()));
    }
    void onRead(beast::error_code ec, std::size_t) {
        if (ec == websocket::error::closed) {
            WsCloseInfo info;
            info.byServer = true;
            info.code = ws.reason().code;
            info.reason = std::string(ws.reason().reason.c_str());
            return finish(info);
        }
        if (ec) return fail("read: " + ec.message());
        std::string text = beast::buffers_to_string(buffer.data());
        // The buffer is reused for each message; without this the next text would begin with the
        // previous one.
        buffer.consume(buffer.size());
        if (handlers.onMessage && !finished) handlers.onMessage(text);
        // The handler may have ended the connection, so finished is checked again before the next
        // read.
        if (!finished) doRead();
    }
    void send(std::string text) {
        if (closing || finished) return;
        queue.push_back(std::move(text));
        if (isOpen) doWrite();
    }
    // Called after each event that may allow a write. With two texts queued and closing set, the
    // first write completes, the second follows, and the empty queue then leads to doClose().
    void doWrite() {
        if (writing || !isOpen || finished) return;
        if (queue.empty()) {
            if (closing) doClose();
            return;
        }
        writing = true;
        ws.text(true);
        // The buffer refers to the front string without copying it, so the text is not popped
        // here. Pushing more texts onto a deque leaves that reference valid.
        ws.async_write(asio::buffer(queue.front()), beast::bind_front_handler(&State::onWrite, shared_from_this()));
    }
    void onWrite(beast::error_code ec, std::size_t) {
        writing = false;
        if (ec) return fail("write: " + ec.message());
        queue.pop_front();
        doWrite();
    }
    void close() {
        if (closing || finished) return;
        closing = true;
        if (!isOpen) {
            // Not connected yet: stop right here.
            beast::error_code ignored;
            beast::get_lowest_layer(ws).socket().close(ignored);
            resolver.cancel();
            // Reported from the next poll, never from inside the caller's close().
            asio::post(resolver.get_executor(), [self = shared_from_this()] {
                WsCloseInfo info;
                info.failure = "closed by client";
                self->finish(info);
            });
            return;
        }
        // With a write in flight the close waits: onWrite() calls doWrite(), which closes once the
        // queue is empty.
        if (!writing) doClose();
    }
    void doClose() {
        // Stays set, so that no write can start behind the close frame.
        writing = true;
        ws.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {
            WsCloseInfo info;
            info.code = 1000;
            info.reason = "closed by client";
            self->finish(info);
        });
    }
    // Leaves byServer false and fills failure, which NetRealtime takes as a cut when it has not
    // decided to close itself.
    void fail(const std::string& what) {
        WsCloseInfo info;
        info.failure = what;
        finish(info);
    }
    void finish(const WsCloseInfo& info) {
        // Several operations can end for the same reason, such as a read and a write on one broken
        // socket; the first to arrive decides what is reported.
        if (finished) return;
        finished = true;
        isOpen = false;
        queue.clear();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        if (handlers.onClosed) {
            // Moved to a local first, so the function being run survives if the owner clears the
            // handlers during the call.
            auto onClosed = std::move(handlers.onClosed);
            onClosed(info);
        }
    }
};

WsClient::WsClient(asio::io_context& ioc, const NetOptions& options, std::string path, Handlers handlers)
    : state_(std::make_shared<State>(ioc, options, std::move(path), std::move(handlers))) {}

WsClient::~WsClient() {
    // Pending handlers keep the state alive; they must not call an owner that is gone.
    state_->handlers = {};
    // Set before the socket is closed: the aborted operations then find finished set, so finish()
    // does nothing and tryNext() does not move on.
    state_->finished = true;
    beast::error_code ignored;
    beast::get_lowest_layer(state_->ws).socket().close(ignored);
    state_->resolver.cancel();
}

void WsClient::start() { state_->start(); }
void WsClient::send(std::string text) { state_->send(std::move(text)); }
void WsClient::close() { state_->close(); }
// False as soon as close() is called, although isOpen itself holds until finish().
bool WsClient::open() const { return state_->isOpen && !state_->closing && !state_->finished; }

}  // namespace ludo::net
