// One HTTP/1.1 connection: reads requests one after another (keep-alive), answers /health and
// the backend routes, and hands a WebSocket upgrade on /v1/realtime or /v1/chat to a session
// of that kind. Requests are bounded in header and body size and in time.
#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <optional>

#include "server/net/ConnectionLimiter.h"
#include "server/net/Socket.h"

namespace ludo::server {

namespace beast = boost::beast;
namespace http = beast::http;

struct ServerContext;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // A null slot means the address already holds its connection limit: the first request is
    // answered with 429 and the connection closed.
    HttpSession(Socket&& socket, ServerContext& context,
                std::unique_ptr<ConnectionLimiter::Slot> slot);

    void run();

private:
    void doRead();
    void onRead(beast::error_code ec, std::size_t bytes);
    void handle(http::request<http::string_body>&& request);
    void reply(unsigned status, std::string body, bool keepAlive);
    void onWrite(bool keepAlive, beast::error_code ec, std::size_t bytes);
    void doClose();
    void fail(beast::error_code ec, const char* what);

    beast::basic_stream<tcp, Strand> stream_;
    beast::flat_buffer buffer_;
    ServerContext& context_;
    std::unique_ptr<ConnectionLimiter::Slot> slot_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    unsigned version_ = 11;
};

}  // namespace ludo::server
