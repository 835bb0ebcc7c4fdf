// Deliberately raw HTTP and WebSocket clients for the bad-input tests: they send whatever the
// test says, bytes the real clients would never produce, and read the answer with a time limit.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <map>
#include <optional>
#include <string>

namespace ludo::nettest {

struct HttpReply {
    unsigned status = 0;
    std::string body;
    std::string errorCode;  // "code" of the error body, when there is one
    std::string retryAfter;  // the Retry-After header, when there is one
};

// from: the local address to connect from (any 127.x.y.z on loopback), so one test can play
// several client addresses; empty for the default.
HttpReply httpCall(int port, const std::string& method, const std::string& target, const std::string& body,
                   const std::map<std::string, std::string>& headers = {}, const std::string& from = {});

// A bare TCP connection: bytes in, bytes out, with time limits.
class RawTcp {
public:
    explicit RawTcp(int port, const std::string& from = {});
    bool connected() const { return connected_; }
    // Sends everything unless the server closes first; false then.
    bool send(const std::string& bytes, double seconds = 10);
    // Reads what arrives until the server closes or the time runs out.
    std::string readAll(double seconds);
    // True once a read saw the server close (end of stream or reset).
    bool closedByServer() const { return closedByServer_; }

private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_;
    bool connected_ = false;
    bool closedByServer_ = false;
};

class RawWs {
public:
    RawWs(int port, const std::string& path, const std::string& from = {});
    bool sendText(const std::string& text);
    bool sendBinary(const std::string& bytes);
    // The next text message, or nothing when the connection closed (see closeCode) or the time
    // ran out.
    std::optional<std::string> read(double seconds = 10);
    // Reads until a message containing `needle` arrives; false when the connection closes first.
    bool readUntil(const std::string& needle, double seconds = 10);
    bool closed() const { return closed_; }
    // The last read ran out of time (and the test closed the connection), rather than the
    // server ending it.
    bool timedOut() const { return timedOut_; }
    int closeCode() const { return closeCode_; }
    const std::string& closeReason() const { return closeReason_; }

private:
    boost::asio::io_context ioc_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    bool closed_ = false;
    bool timedOut_ = false;
    int closeCode_ = 0;
    std::string closeReason_;
};

}  // namespace ludo::nettest
