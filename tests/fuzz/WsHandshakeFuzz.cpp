// The opening of a WebSocket connection from a client: the upgrade request read through the
// server's HTTP framing, the upgrade accepted the way the server's sessions accept it (same
// message size bound, no automatic fragmentation), and the first message read. Whatever the
// bytes, nothing may throw, an accepted upgrade must be answered 101 and anything else must
// not be, and no message past the size bound may come through.
//
// Input: what the client sends (the request, then frames).
#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket.hpp>

#include <string>

#include "server/net/HttpFraming.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const server::ServerSettings settings = [] {
        server::ServerSettings s;
        s.maxMessageBytes = 512;  // scaled down so short inputs reach the bound
        return s;
    }();
    const auto bytes = fuzz::asText(data, size);
    boost::asio::io_context ioc;
    beast::test::stream client(ioc);
    websocket::stream<beast::test::stream> ws(ioc);
    ws.next_layer().connect(client);
    client.write_some(boost::asio::buffer(bytes.data(), bytes.size()));
    ws.next_layer().close_remote();  // nothing more comes: every read ends

    server::HttpFraming framing(settings);
    beast::flat_buffer buffer = framing.makeBuffer();
    server::RequestParser parser;
    framing.configure(parser);
    beast::error_code ec;
    // One byte per read while the request is read, so the bytes after it stay for the WebSocket
    // (a real client waits for the answer before it sends frames).
    ws.next_layer().read_size(1);
    http::read_header(ws.next_layer(), buffer, parser, ec);
    ws.next_layer().read_size(64 * 1024);
    if (ec || framing.checkHeader(parser) || !parser.is_done()) return 0;
    auto request = parser.release();
    if (!websocket::is_upgrade(request)) return 0;

    ws.read_message_max(settings.maxMessageBytes);
    ws.auto_fragment(false);
    ws.accept(request, ec);
    const std::string answer(client.str());
    if (!ec) {
        LUDO_FUZZ_CHECK(answer.rfind("HTTP/1.1 101", 0) == 0);
    } else {
        LUDO_FUZZ_CHECK(answer.rfind("HTTP/1.1 101", 0) != 0);
        return 0;
    }
    beast::flat_buffer message;
    ws.read(message, ec);
    if (!ec) LUDO_FUZZ_CHECK(message.size() <= settings.maxMessageBytes);
    return 0;
}
