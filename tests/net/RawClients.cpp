// Raw clients for the bad-input tests.
#include "RawClients.h"

#include <boost/beast/http.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include <functional>

namespace ludo::nettest {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

tcp::endpoint serverAt(int port) {
    return tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
}

// Picks the source address of a connection. An empty from leaves the socket unopened for connect
// to open. Otherwise the socket must be opened before it can be bound, and port 0 lets the system
// choose a free port.
void bindFrom(tcp::socket& socket, const std::string& from, beast::error_code& ec) {
    if (from.empty()) return;
    socket.open(tcp::v4(), ec);
    if (!ec) socket.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0), ec);
}

}  // namespace

HttpReply httpCall(int port, const std::string& method, const std::string& target, const std::string& body,
                   const std::map<std::string, std::string>& headers, const std::string& from) {
    boost::asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    HttpReply out;
    beast::error_code ec;
    stream.expires_after(std::chrono::seconds(20));
    bindFrom(stream.socket(), from, ec);
    if (ec) return out;
    stream.connect(serverAt(port), ec);
    if (ec) return out;
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    // Set after the host field, so a caller's header of the same name replaces it.
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    // Works out Content-Length from the body, so it has to come after the body is set.
    req.prepare_payload();
    http::write(stream, req, ec);
    // A server that refuses a too-large body may answer before it has read it all.
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    // This overwrites the write's ec on purpose of the early answer: a failed write alone does not
    // end the call.
    http::read(stream, buffer, res, ec);
    if (ec && res.result_int() == 0) return out;
    out.status = res.result_int();
    out.body = res.body();
    if (auto it = res.find(http::field::retry_after); it != res.end()) out.retryAfter = std::string(it->value());
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object,
    // and errorCode stays as it was. A body of {"error":{"code":"X"}} gives "X".
    auto j = nlohmann::json::parse(out.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object() && j["error"].contains("code"))
        out.errorCode = j["error"]["code"].get<std::string>();
    return out;
}

RawTcp::RawTcp(int port, const std::string& from) : socket_(ioc_) {
    beast::error_code ec;
    bindFrom(socket_, from, ec);
    if (!ec) socket_.connect(serverAt(port), ec);
    connected_ = !ec;
}

// Runs the context on the calling thread until the whole string is written, the write fails or the
// time is up; only the first returns true.
bool RawTcp::send(const std::string& bytes, double seconds) {
    if (!connected_) return false;
    bool ok = false;
    bool done = false;
    boost::asio::async_write(socket_, boost::asio::buffer(bytes), [&](beast::error_code ec, std::size_t) {
        ok = !ec;
        done = true;
    });
    // A context that ran out of work stays stopped, and running it again would return at once
    // without this.
    ioc_.restart();
    ioc_.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
    if (!done) {
        // The handler refers to ok, done and bytes, so it must have run before this method
        // returns. Cancelling completes it with an error, and the second run delivers that.
        socket_.cancel();
        ioc_.restart();
        ioc_.run();
    }
    return ok;
}

std::string RawTcp::readAll(double seconds) {
    std::string out;
    if (!connected_) return out;
    char chunk[4096];
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
    // Each completed read starts the next through this function, so the chain goes on until an
    // error, and every handler needs next, chunk and out to be alive.
    std::function<void()> next = [&] {
        socket_.async_read_some(boost::asio::buffer(chunk), [&](beast::error_code ec, std::size_t n) {
            out.append(chunk, n);
            if (ec) {
                // An aborted read comes from the cancel below at the deadline; other errors count
                // as the server's end of the connection.
                if (ec != boost::asio::error::operation_aborted) closedByServer_ = true;
                return;
            }
            next();
        });
    };
    next();
    ioc_.restart();
    ioc_.run_until(deadline);
    // Stopped means the chain ended by itself. Otherwise the deadline passed with a read still
    // pending, which has to be cancelled and finished before the locals go.
    if (!ioc_.stopped()) {
        socket_.cancel();
        ioc_.restart();
        ioc_.run();
    }
    return out;
}

// Each step runs only if those before it succeeded. A failure leaves closed_ set, so later sends
// return false and reads return nothing.
RawWs::RawWs(int port, const std::string& path, const std::string& from) : ws_(ioc_) {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(20));
    bindFrom(beast::get_lowest_layer(ws_).socket(), from, ec);
    if (!ec) beast::get_lowest_layer(ws_).connect(serverAt(port), ec);
    if (!ec) ws_.handshake("127.0.0.1", path, ec);
    // The stream's timer would otherwise still apply to the later asynchronous reads, which bring
    // their own time limit.
    beast::get_lowest_layer(ws_).expires_never();
    if (ec) closed_ = true;
}

bool RawWs::sendText(const std::string& text) {
    if (closed_) return false;
    beast::error_code ec;
    // The message type sticks to the stream, so both send methods set it every time.
    ws_.text(true);
    ws_.write(boost::asio::buffer(text), ec);
    return !ec;
}

bool RawWs::sendBinary(const std::string& bytes) {
    if (closed_) return false;
    beast::error_code ec;
    ws_.binary(true);
    ws_.write(boost::asio::buffer(bytes), ec);
    return !ec;
}

// Waits for one whole message. An empty result means closed, failed or out of time; closeCode_ and
// timedOut_ help tell these apart.
std::optional<std::string> RawWs::read(double seconds) {
    if (closed_) return std::nullopt;
    std::optional<std::string> out;
    bool done = false;
    ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
        done = true;
        if (ec) {
            closed_ = true;
            closeCode_ = ws_.reason().code;
            closeReason_ = std::string(ws_.reason().reason.c_str());
            return;
        }
        out = beast::buffers_to_string(buffer_.data());
        // The buffer is a member and reads append to it, so without this the next message would
        // begin with this one.
        buffer_.consume(buffer_.size());
    });
    ioc_.restart();
    ioc_.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
    if (!done) {
        // Out of time: give up on this connection.
        beast::get_lowest_layer(ws_).close();
        // Closing the socket makes the pending read complete with an error; this run lets its
        // handler finish while out and done still exist.
        ioc_.restart();
        ioc_.run_for(std::chrono::seconds(1));
        closed_ = true;
        timedOut_ = true;
    }
    return out;
}

// Messages without the needle are dropped. The deadline is checked only between messages, and each
// read may take the full time: with 5 seconds, a message at 4 allows waiting until 9.
bool RawWs::readUntil(const std::string& needle, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        auto m = read(seconds);
        if (!m) return false;
        if (m->find(needle) != std::string::npos) return true;
    }
    return false;
}

}  // namespace ludo::nettest
