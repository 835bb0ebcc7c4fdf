// The gathering socket under a WebSocket stream: frames written faster than the kernel takes
// them leave together, and none is lost, reordered or cut, the closing handshake included; and
// frames read however the peer's bytes are cut into segments all arrive, none waiting in the
// kernel for the peer's next send.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>
#include <poll.h>

#include <chrono>
#include <deque>
#include <optional>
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
            if (ws.next_layer().full()) return ws.next_layer().whenRoom(writeNext);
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
    while (got.size() <= kMessages) {
        beast::get_lowest_layer(client).expires_after(std::chrono::seconds(10));
        client.read(buffer, ec);
        if (ec) break;
        got.push_back(beast::buffers_to_string(buffer.data()));
        buffer.consume(buffer.size());
    }
    server.join();
    EXPECT_EQ(ec, websocket::error::closed);
    EXPECT_EQ(client.reason().reason, "done");
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], message(i)) << "message " << i;
}


// A client frame of a short text (the mask key is zero, which leaves the payload as it is).
std::string clientFrame(const std::string& text) {
    return std::string{'\x81', static_cast<char>(0x80 | text.size()), 0, 0, 0, 0} + text;
}

// The bare client side: blocking writes, reads with a time limit, the server's short frames
// parsed by hand.
class Peer {
public:
    explicit Peer(unsigned short port) : socket_(io_) {
        socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        socket_.set_option(tcp::no_delay(true));  // each write its own segment
        send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        while (in_.find("\r\n\r\n") == std::string::npos)
            if (!fill(5000)) return;
        upgraded_ = in_.starts_with("HTTP/1.1 101");
        in_.erase(0, in_.find("\r\n\r\n") + 4);
    }
    bool upgraded() const { return upgraded_; }
    void send(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }
    // The next text frame of the server, or nothing when none came within the time.
    std::optional<std::string> next(int ms) {
        for (;;) {
            if (in_.size() >= 2 && in_.size() >= 2 + static_cast<std::size_t>(in_[1] & 0x7f)) {
                const std::size_t len = static_cast<std::size_t>(in_[1] & 0x7f);
                std::string text = in_.substr(2, len);
                in_.erase(0, 2 + len);
                return text;
            }
            if (!fill(ms)) return std::nullopt;
        }
    }

private:
    bool fill(int ms) {
        pollfd p{socket_.native_handle(), POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        char buf[4096];
        const auto n = ::recv(socket_.native_handle(), buf, sizeof buf, 0);
        if (n <= 0) return false;
        in_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    asio::io_context io_;
    tcp::socket socket_;
    std::string in_;
    bool upgraded_ = false;
};

// However the peer's bytes are cut into segments, every frame is read, and read without
// waiting for the peer's next send: the peer sends nothing more until it has the echo of the
// last one, so a frame left unread in the kernel shows as a missing echo.
TEST(GatheringSocket, EveryFrameIsReadWhateverTheSegmentsAndNoneWaitsForTheNextSend) {
    asio::io_context serverIo(1);
    tcp::acceptor acceptor(serverIo, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto port = acceptor.local_endpoint().port();
    std::thread server([&] {
        Socket socket{Strand(serverIo.get_executor())};
        acceptor.accept(socket);
        websocket::stream<GatheringSocket> ws(std::move(socket), 64 * 1024);
        beast::flat_buffer buffer;
        std::deque<std::string> echoes;
        bool writing = false;
        std::function<void()> writeNext = [&] {
            if (writing || echoes.empty()) return;
            writing = true;
            ws.async_write(asio::buffer(echoes.front()), [&](beast::error_code ec, std::size_t) {
                writing = false;
                echoes.pop_front();
                if (!ec) writeNext();
            });
        };
        std::function<void()> readNext = [&] {
            ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
                if (ec) return;
                echoes.push_back(beast::buffers_to_string(buffer.data()));
                buffer.consume(buffer.size());
                writeNext();
                readNext();
            });
        };
        ws.async_accept([&](beast::error_code ec) {
            if (!ec) readNext();
        });
        serverIo.run();
    });

    Peer peer(port);
    ASSERT_TRUE(peer.upgraded());
    auto frames = [](int from, int count) {
        std::vector<std::string> texts;
        for (int i = from; i < from + count; ++i) texts.push_back("frame " + std::to_string(i) + std::string(i % 50, '.'));
        return texts;
    };
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(15)); };
    struct Pattern {
        const char* name;
        std::vector<std::string> texts;
        std::function<void(const std::string& bytes)> send;  // all the frames' bytes, cut as the case says
    };
    const std::vector<Pattern> patterns = {
        {"many frames in one segment", frames(0, 300), [&](const std::string& b) { peer.send(b); }},
        {"cut every 37 bytes, frames straddling the cuts", frames(300, 40),
         [&](const std::string& b) {
             for (std::size_t at = 0; at < b.size(); at += 37) {
                 peer.send(b.substr(at, 37));
                 pause();
             }
         }},
        {"a header cut after its first byte, the last frame too", frames(340, 10),
         [&](const std::string& b) {
             // Each frame's first byte closes the segment before it.
             std::size_t at = 0;
             while (at < b.size()) {
                 const std::size_t len = 6 + static_cast<std::size_t>(b[at + 1] & 0x7f);
                 peer.send(b.substr(at, 1));
                 pause();
                 peer.send(b.substr(at + 1, len - 1));
                 pause();
                 at += len;
             }
         }},
    };
    for (const auto& pattern : patterns) {
        std::string bytes;
        for (const auto& t : pattern.texts) bytes += clientFrame(t);
        pattern.send(bytes);
        for (const auto& t : pattern.texts) {
            auto echo = peer.next(3000);
            ASSERT_TRUE(echo.has_value()) << pattern.name << ": no echo of \"" << t << "\"";
            ASSERT_EQ(*echo, t) << pattern.name;
        }
    }
    // One frame at a time, each sent as soon as the last one's echo is in: every read finds the
    // kernel's queue empty right after it, the moment a wait registered too late would miss.
    for (const auto& t : frames(400, 2000)) {
        peer.send(clientFrame(t));
        auto echo = peer.next(3000);
        ASSERT_TRUE(echo.has_value()) << "ping-pong: no echo of \"" << t << "\"";
        ASSERT_EQ(*echo, t);
    }
    serverIo.stop();
    server.join();
}

}  // namespace
}  // namespace ludo::server
