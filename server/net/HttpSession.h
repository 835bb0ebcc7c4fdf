// One HTTP/1.1 connection: reads requests one after another (keep-alive), answers /health and
// the backend routes, and hands a WebSocket upgrade on /v1/realtime or /v1/chat to a session
// of that kind. Requests are bounded in every piece the server holds before they are complete
// (HttpFraming) and in time; the header is read and checked before the body. A request the
// server cannot handle because of a fault of ours ends this connection with a log line, never
// the process.
#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <optional>

#include "server/net/ConnectionLimiter.h"
#include "server/net/HttpFraming.h"
#include "server/net/Socket.h"

namespace ludo::server {

namespace beast = boost::beast;
namespace http = beast::http;

struct ServerContext;
struct HttpAnswer;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Socket&& socket, ServerContext& context, std::unique_ptr<ConnectionLimiter::Slot> slot);

    void run();

private:
    void doRead();
    void onHeader(beast::error_code ec, std::size_t bytes);
    void onRead(beast::error_code ec, std::size_t bytes);
    bool refused(beast::error_code ec, bool headerDone);
    void handle(http::request<http::string_body>&& request);
    void dispatch(std::string target, std::string body, std::string bearer, bool keepAlive);
    void reply(unsigned status, std::string body, bool keepAlive, int retryAfterSeconds = 0);
    void onWrite(bool keepAlive, beast::error_code ec, std::size_t bytes);
    void doClose();
    void fail(beast::error_code ec, const char* what);

    beast::basic_stream<tcp, Strand> stream_;
    ServerContext& context_;
    HttpFraming framing_;
    beast::flat_buffer buffer_;
    std::unique_ptr<ConnectionLimiter::Slot> slot_;
    std::optional<RequestParser> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    unsigned version_ = 11;
};

}  // namespace ludo::server
