// The connection's ordered outgoing queue under a WebSocket stream: text written from several
// threads at once, with the stream's own frames between, arrives whole and in each writer's
// order before the close; what waits for a peer that does not read is bounded; and a socket
// closed while other threads still write to it takes none of their bytes onto the descriptor
// that replaces it.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/net/GatheringSocket.h"
#include "server/net/IoPool.h"

#include <sys/socket.h>
#include <unistd.h>

namespace ludo::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Outbox = GatheringSocket::Outbox;

// A server stream on its own io thread and a plain client stream on the test's thread.
struct Pair {
    explicit Pair(GatheringSocket::Bound bound = {}) {
        tcp::acceptor acceptor(serverIo, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        auto port = acceptor.local_endpoint().port();
        std::promise<void> accepted;
        auto done = accepted.get_future();
        std::thread connector([&] {
            beast::get_lowest_layer(client).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
            client.handshake("127.0.0.1", "/");
        });
        Socket socket{Strand(serverIo.get_executor())};
        acceptor.accept(socket);
        server.emplace(std::move(socket), bound);
        server->async_accept([&](beast::error_code ec) {
            EXPECT_FALSE(ec) << ec.message();
            accepted.set_value();
        });
        // As a server's io thread: a direct write there holds what follows until the
        // handlers queued behind it have run.
        io = std::thread([this] {
            IoPool::ThisThreadRuns runs(serverIo);
            serverIo.run();
        });
        connector.join();
        done.wait();
        box = server->next_layer().outbox();
    }
    ~Pair() {
        work.reset();
        asio::post(serverIo, [this] { server.reset(); });  // one io thread: the stream's strand
        io.join();
    }
    // Runs f on the server stream's strand and waits for it.
    template <class F>
    void onStrand(F f) {
        std::promise<void> ran;
        asio::post(server->get_executor(), [&] {
            f();
            ran.set_value();
        });
        ran.get_future().wait();
    }
    std::optional<std::string> read(beast::error_code& ec) {
        beast::get_lowest_layer(client).expires_after(std::chrono::seconds(10));
        buffer.consume(buffer.size());
        client.read(buffer, ec);
        if (ec) return std::nullopt;
        return beast::buffers_to_string(buffer.data());
    }

    asio::io_context serverIo{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{serverIo.get_executor()};
    std::optional<websocket::stream<GatheringSocket>> server;
    std::shared_ptr<Outbox> box;
    std::thread io;
    asio::io_context clientIo;
    websocket::stream<beast::tcp_stream> client{clientIo};
    beast::flat_buffer buffer;
};

TEST(GatheringSocket, EveryLengthEncodingArrivesAsTheSameText) {
    Pair pair;
    // Each boundary of the 7-bit, 16-bit and 64-bit length forms.
    const std::vector<std::size_t> sizes{0, 1, 125, 126, 127, 65535, 65536, 300000};
    pair.client.read_message_max(1 << 20);
    for (auto size : sizes) {
        std::string text(size, 'a');
        for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
        EXPECT_EQ(pair.box->sendText(text), Outbox::Result::Sent);
        beast::error_code ec;
        auto got = pair.read(ec);
        ASSERT_TRUE(got) << "size " << size << ": " << ec.message();
        EXPECT_TRUE(pair.client.got_text());
        EXPECT_EQ(*got, text) << "size " << size;
    }
}

TEST(GatheringSocket, WritersOnSeveralThreadsAndTheIoThreadKeepTheirOrderAroundPingsAndTheCloseComesLast) {
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 4000;  // ~1 MB in all: the kernel's buffers fill, the queue takes over
    Pair pair(GatheringSocket::Bound{64u << 20, 1u << 20});
    auto text = [](int writer, int i) { return std::to_string(writer) + ":" + std::to_string(i) + std::string(200, 'x'); };
    std::atomic<int> pings{0};
    pair.client.control_callback([&](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::ping) ++pings;
    });
    // The client reads nothing at first, so that most of what follows waits in the queue.
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kPerWriter; ++i) EXPECT_EQ(pair.box->sendText(text(w, i)), Outbox::Result::Sent);
        });
    // One more writer on the io thread itself, a few messages per handler.
    int strandNext = 0;
    std::function<void()> strandWrites = [&] {
        for (int k = 0; k < 8 && strandNext < kPerWriter; ++k)
            EXPECT_EQ(pair.box->sendText(text(kWriters, strandNext++)), Outbox::Result::Sent);
        if (strandNext < kPerWriter) asio::post(pair.server->get_executor(), strandWrites);
    };
    asio::post(pair.server->get_executor(), strandWrites);
    // The stream's own frames from its strand meanwhile.
    std::function<void(int)> ping = [&](int left) {
        if (left == 0) return;
        pair.server->async_ping({}, [&, left](beast::error_code ec) {
            if (!ec) ping(left - 1);
        });
    };
    pair.onStrand([&] { ping(20); });
    for (auto& t : writers) t.join();
    while (true) {
        int done = 0;
        pair.onStrand([&] { done = strandNext; });
        if (done == kPerWriter) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pair.onStrand([&] {
        pair.box->endData();
        pair.server->async_close(websocket::close_reason(websocket::close_code::normal, "done"), [](beast::error_code) {});
    });
    EXPECT_EQ(pair.box->sendText("after the end"), Outbox::Result::Dropped);

    std::map<int, int> next;
    beast::error_code ec;
    int received = 0;
    while (auto got = pair.read(ec)) {
        const auto colon = got->find(':');
        ASSERT_NE(colon, std::string::npos) << *got;
        const int w = std::stoi(got->substr(0, colon));
        ASSERT_EQ(*got, text(w, next[w])) << "writer " << w;
        ++next[w];
        ++received;
    }
    EXPECT_EQ(ec, websocket::error::closed);
    EXPECT_EQ(pair.client.reason().reason, "done");
    EXPECT_EQ(received, (kWriters + 1) * kPerWriter);
    EXPECT_EQ(pings.load(), 20);
}

TEST(GatheringSocket, APeerThatDoesNotReadPassesTheBoundOnceAndIsToldOnTheStrand) {
    Pair pair(GatheringSocket::Bound{256 * 1024, 1u << 20});
    std::promise<std::thread::id> told;
    auto owner = std::make_shared<int>(0);
    pair.onStrand([&] {
        pair.server->next_layer().setOwner(owner, [&] { told.set_value(std::this_thread::get_id()); });
    });
    const std::string text(1000, 'x');
    int sent = 0;
    Outbox::Result r = Outbox::Result::Sent;
    // The kernel's buffers on both sides take some megabytes first; the bound only counts
    // what waits in the queue.
    while (r == Outbox::Result::Sent && sent < 1'000'000) {
        r = pair.box->sendText(text);
        ++sent;
    }
    ASSERT_EQ(r, Outbox::Result::OverBound) << "after " << sent;
    auto tid = told.get_future();
    ASSERT_EQ(tid.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(tid.get(), pair.io.get_id());
    EXPECT_EQ(pair.box->sendText(text), Outbox::Result::Dropped);
}

TEST(GatheringSocket, ASocketClosedUnderConcurrentWritersLeavesTheDescriptorThatReplacesItUntouched) {
    // Writers keep going while the strand destroys the socket, and the descriptor number it
    // frees is taken at once by another (one end of a socket pair), which must receive nothing.
    int reused = 0;
    for (int round = 0; round < 50; ++round) {
        auto pair = std::make_unique<Pair>();
        auto box = pair->box;
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        std::atomic<bool> stop{false};
        std::atomic<long> written{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 3; ++w)
            writers.emplace_back([&] {
                while (!stop) {
                    if (box->sendText("stray bytes") == Outbox::Result::Sent) ++written;
                }
            });
        while (written < 100) std::this_thread::yield();
        const int fd = pair->server->next_layer().socket().native_handle();
        int successor = -1;
        pair->onStrand([&] {
            pair->server.reset();
            successor = ::dup(ends[0]);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
        for (auto& t : writers) t.join();
        EXPECT_EQ(box->sendText("late"), Outbox::Result::Dropped);
        if (successor == fd) ++reused;
        char buffer[64];
        EXPECT_LT(::recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT), 1) << "round " << round;
        ::close(successor);
        ::close(ends[0]);
        ::close(ends[1]);
    }
    EXPECT_GT(reused, 0) << "the freed descriptor number was never taken again at once";
}

}  // namespace
}  // namespace ludo::server
