// Raw clients for the bad-input tests.
#include "RawClients.h"

#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace ludo::nettest {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

HttpReply httpCall(int port, const std::string& method, const std::string& target, const std::string& body,
                   const std::map<std::string, std::string>& headers) {
    boost::asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    HttpReply out;
    beast::error_code ec;
    stream.expires_after(std::chrono::seconds(20));
    stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return out;
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req, ec);
    // A server that refuses a too-large body may answer before it has read it all.
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res, ec);
    if (ec && res.result_int() == 0) return out;
    out.status = res.result_int();
    out.body = res.body();
    auto j = nlohmann::json::parse(out.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object() && j["error"].contains("code"))
        out.errorCode = j["error"]["code"].get<std::string>();
    return out;
}

RawWs::RawWs(int port, const std::string& path) : ws_(ioc_) {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(20));
    beast::get_lowest_layer(ws_).connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (!ec) ws_.handshake("127.0.0.1", path, ec);
    beast::get_lowest_layer(ws_).expires_never();
    if (ec) closed_ = true;
}

bool RawWs::sendText(const std::string& text) {
    if (closed_) return false;
    beast::error_code ec;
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
        buffer_.consume(buffer_.size());
    });
    ioc_.restart();
    ioc_.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
    if (!done) {
        // Out of time: give up on this connection.
        beast::get_lowest_layer(ws_).close();
        ioc_.restart();
        ioc_.run_for(std::chrono::seconds(1));
        closed_ = true;
    }
    return out;
}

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
