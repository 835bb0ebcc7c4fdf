// The line-cutting proxy.
#include "app/sim/CutProxy.h"

#include <utility>

#include <boost/asio.hpp>

#include <array>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace ludo::sim {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// One client connection and its upstream twin, pumping both ways until either end closes or
// the line is cut.
struct Pair : std::enable_shared_from_this<Pair> {
    tcp::socket client;
    tcp::socket server;
    // One buffer for each direction, because both directions have a read or write pending at the
    // same time.
    std::array<char, 16384> up{};
    std::array<char, 16384> down{};
    bool dropping = false;

    Pair(tcp::socket c, asio::io_context& ioc) : client(std::move(c)), server(ioc) {}

    // The handlers hold the shared pointer, and nothing else owns the pair for long. Reading
    // starts only after the upstream connect succeeds; a failed connect closes the client too.
    void start(int port) {
        auto self = shared_from_this();
        server.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
                             [self](boost::system::error_code ec) {
                                 if (ec) return self->close();
                                 // Small messages pass at once, as they would without the proxy.
                                 boost::system::error_code ignored;
                                 self->client.set_option(tcp::no_delay(true), ignored);
                                 self->server.set_option(tcp::no_delay(true), ignored);
                                 self->pump(self->client, self->server, self->up);
                                 self->pump(self->server, self->client, self->down);
                             });
    }

    // One read, then a full write of those n bytes, then the next read. This keeps the byte order
    // and lets a slow receiver hold back the sender. The references stay valid because self owns
    // what they point to.
    void pump(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
        auto self = shared_from_this();
        from.async_read_some(asio::buffer(buffer), [self, &from, &to, &buffer](boost::system::error_code ec, std::size_t n) {
            if (ec) return self->close();
            if (self->dropping) return self->pump(from, to, buffer);  // read and thrown away
            asio::async_write(to, asio::buffer(buffer.data(), n), [self, &from, &to, &buffer](boost::system::error_code wec, std::size_t) {
                if (wec) return self->close();
                self->pump(from, to, buffer);
            });
        });
    }

    // Both directions may end here, so a second close must be harmless. Closing aborts the pending
    // operations, whose handlers then release the pair.
    void close() {
        boost::system::error_code ignored;
        client.close(ignored);
        server.close(ignored);
    }
};

}  // namespace

// After construction this state belongs to the io_context's thread; other threads reach it through
// posted work.
struct CutProxy::Impl : std::enable_shared_from_this<Impl> {
    asio::io_context ioc;
    // Port 0 lets the system pick a free port, known as soon as the acceptor exists.
    tcp::acceptor acceptor{ioc, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    int upstream = 0;
    int closeAfterMs = 200;
    bool isCut = false;  // touched on the proxy's thread only
    // Weak, so a finished pair can go by itself; lock() skips it.
    std::vector<std::weak_ptr<Pair>> pairs;
    std::thread thread;
    std::unique_ptr<asio::steady_timer> closer;

    // Each accept starts the next, which also keeps run() from returning for lack of work.
    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) return;
            if (isCut) {
                boost::system::error_code ignored;
                socket.close(ignored);
            } else {
                auto pair = std::make_shared<Pair>(std::move(socket), ioc);
                pairs.push_back(pair);
                pair->start(upstream);
            }
            accept();
        });
    }

    void cutNow() {
        isCut = true;
        for (auto& weak : pairs)
            if (auto p = weak.lock()) p->dropping = true;
        // Dropped first, closed a moment later: whatever was on the way is lost either way.
        closer = std::make_unique<asio::steady_timer>(ioc, std::chrono::milliseconds(closeAfterMs));
        // With the default 200, bytes read 150 ms after the cut are thrown away, and at 200 ms
        // both sockets close.
        closer->async_wait([this](boost::system::error_code) {
            for (auto& weak : pairs)
                if (auto p = weak.lock()) p->close();
            pairs.clear();
        });
    }
};

// The fields are set before the thread starts, so they need no lock.
CutProxy::CutProxy(int upstreamPort, int closeAfterMs) : impl_(std::make_shared<Impl>()) {
    impl_->upstream = upstreamPort;
    impl_->closeAfterMs = closeAfterMs;
    impl_->accept();
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

CutProxy::~CutProxy() {
    // Sockets close as the io_context and its pending handlers go.
    impl_->ioc.stop();
    // The thread uses a raw pointer to Impl, so it must end before impl_ is released.
    impl_->thread.join();
}

std::string CutProxy::address() const {
    return "127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port());
}

// Waits for the posted work, so calling it from the proxy's own thread would deadlock. The
// connections may still be open on return.
void CutProxy::cut() {
    std::promise<void> done;
    asio::post(impl_->ioc, [impl = impl_.get(), &done] {
        impl->cutNow();
        done.set_value();
    });
    done.get_future().wait();
}

// Pairs already dropping stay that way; the client has to connect anew.
void CutProxy::restore() {
    std::promise<void> done;
    asio::post(impl_->ioc, [impl = impl_.get(), &done] {
        impl->isCut = false;
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace ludo::sim
