// The gathering socket under a WebSocket stream: frames written faster than the kernel takes
// them leave together, and none is lost, reordered or cut, the closing handshake included.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server/net/GatheringSocket.h"

namespace ludo::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// A server thread sends numbered texts through a WebSocket stream over the gathering socket, then
// starts the close, while the test thread reads with a blocking client until an error ends the
// loop. The completion of one write starts the next, and a full socket takes the same step as its
// callback for when there is room. The texts are rebuilt from their numbers for the comparison, so
// a gap or a swap shows at its index.
std::string message(int i) { return "{\"t\":\"ev\",\"c\":1,\"p\":\"" + std::to_string(i) + std::string(40, 'x') + "\"}"; }

TEST(GatheringSocket, ABurstArrivesWholeAndInOrderBeforeTheClose) {
    constexpr int kMessages = 3000;  // ~200 KB: many times the hold limit below
    asio::io_context serverIo(1);
    tcp::acceptor acceptor(serverIo, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto port = acceptor.local_endpoint().port();

    std::thread server([&] {
        Socket socket{Strand(serverIo.get_executor())};
        acceptor.accept(socket);
        // A small hold limit, so the writer waits for room again and again.
        websocket::stream<GatheringSocket> ws(std::move(socket), 2048);
        int next = 0;
        std::string text;
        std::function<void()> writeNext = [&] {
            if (next == kMessages) {
                ws.async_close(websocket::close_reason(websocket::close_code::normal, "done"), [](beast::error_code) {});
                return;
            }
            // Asked before next++ runs, so a step that has to wait uses up no number and resumes
            // with the same message.
            if (ws.next_layer().full()) return ws.next_layer().whenRoom(writeNext);
            // The buffer handed to async_write does not own its bytes, so text lives outside the
            // lambda and changes only once the previous write has completed.
            text = message(next++);
            ws.async_write(asio::buffer(text), [&](beast::error_code ec, std::size_t) {
                if (!ec) writeNext();
            });
        };
        ws.async_accept([&](beast::error_code ec) {
            if (!ec) writeNext();
        });
        serverIo.run();
    });

    asio::io_context clientIo;
    websocket::stream<beast::tcp_stream> client(clientIo);
    beast::get_lowest_layer(client).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(client).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    client.handshake("127.0.0.1", "/");
    std::vector<std::string> got;
    beast::flat_buffer buffer;
    beast::error_code ec;
    // With <= the loop makes one read beyond the last message, which is the one that meets the
    // close.
    while (got.size() <= kMessages) {
        beast::get_lowest_layer(client).expires_after(std::chrono::seconds(10));
        client.read(buffer, ec);
        if (ec) break;
        got.push_back(beast::buffers_to_string(buffer.data()));
        buffer.consume(buffer.size());
    }
    // Joined before the ASSERT lines, since their early return would destroy a joinable thread and
    // terminate the process.
    server.join();
    EXPECT_EQ(ec, websocket::error::closed);
    EXPECT_EQ(client.reason().reason, "done");
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], message(i)) << "message " << i;
}

}  // namespace
}  // namespace ludo::server
