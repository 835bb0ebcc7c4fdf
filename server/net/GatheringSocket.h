// A WebSocket connection's socket with its writes gathered and its reads made without a failing
// system call per frame.
//
// Writes: what is written while a send is in flight is copied into one buffer and leaves in the
// next send, all of it in one system call. With nothing in flight a write goes out at once, as
// on the bare socket; under backlog a session's queued frames go out together instead of one
// send each. A write completes as soon as its bytes are gathered, while fewer than holdLimit
// bytes wait; past that the owner stops writing until whenRoom calls back, so a peer that does
// not read still fills the session's own bounded queue, which drops it.
//
// Reads: the bare socket would try a receive at the start of every read and, once it has taken
// everything the kernel held, see that try fail (nothing there yet) before it waits. Here a read
// that comes back short of its buffer has emptied the kernel's queue, so the next one waits for
// readiness straight away. The wait is registered in the same call as that short read, before
// the thread can return to its poll: anything that arrives after the read marks the socket ready
// again only after the wait is there to see it, so nothing can be left unread in the kernel
// while the session waits. That holds because the io_context runs on one thread (the server's
// network threads each run their own); a context run by several threads could poll between the
// read and the registration.
//
// Everything runs on the socket's strand.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "server/net/Socket.h"

namespace ludo::server {

class GatheringSocket {
public:
    using executor_type = Socket::executor_type;
    using next_layer_type = Socket;

    GatheringSocket(Socket&& socket, std::size_t holdLimit)
        : socket_(std::move(socket)), holdLimit_(holdLimit), state_(std::make_shared<State>()) {
        state_->owner = this;
        boost::system::error_code ec;
        socket_.non_blocking(true, ec);  // reads are tried at once and never block the thread
    }
    ~GatheringSocket() {
        state_->owner = nullptr;
        state_->room = nullptr;
        state_->drained = nullptr;
        state_->pendingRead.reset();
    }
    GatheringSocket(const GatheringSocket&) = delete;
    GatheringSocket& operator=(const GatheringSocket&) = delete;

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    Socket& next_layer() { return socket_; }
    const Socket& next_layer() const { return socket_; }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const Buffers& b) {
                using Handler = decltype(handler);
                if (!state_->readable) {
                    // Waiting for readiness already: the read is made when it comes.
                    state_->pendingRead = std::make_unique<PendingRead<Buffers, Handler>>(b, std::move(handler));
                    return;
                }
                boost::system::error_code ec;
                const std::size_t n = readNow(b, ec);
                if (ec == boost::asio::error::would_block) {
                    state_->pendingRead = std::make_unique<PendingRead<Buffers, Handler>>(b, std::move(handler));
                    return;
                }
                boost::asio::post(socket_.get_executor(), boost::beast::bind_front_handler(std::move(handler), ec, n));
            },
            token, buffers);
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const Buffers& b) {
                std::size_t n = 0;
                if (!state_->error) n = gather(b);
                // Never completed inside the initiating call, as every asynchronous operation.
                boost::asio::post(socket_.get_executor(),
                                  boost::beast::bind_front_handler(std::move(handler), state_->error, n));
            },
            token, buffers);
    }

    // Too many bytes wait: the owner should write no more until whenRoom calls back.
    bool full() const { return state_->out.size() >= holdLimit_; }
    // Calls back once, when there is room again or the socket has failed.
    void whenRoom(std::function<void()> callback) {
        if (!full() || state_->error) return callback();
        state_->room = std::move(callback);
    }
    // Calls back once everything gathered has been sent (or the socket has failed).
    void whenDrained(std::function<void()> callback) {
        if ((!state_->sending && state_->out.empty()) || state_->error) return callback();
        state_->drained = std::move(callback);
    }

private:
    // A read that waits for readiness, with its buffers and its handler.
    struct PendingReadBase {
        virtual ~PendingReadBase() = default;
        virtual std::size_t read(GatheringSocket& socket, boost::system::error_code& ec) = 0;
        virtual void complete(GatheringSocket& socket, boost::system::error_code ec, std::size_t n) = 0;
    };
    template <class Buffers, class Handler>
    struct PendingRead final : PendingReadBase {
        PendingRead(const Buffers& b, Handler&& h) : buffers(b), handler(std::move(h)) {}
        std::size_t read(GatheringSocket& socket, boost::system::error_code& ec) override {
            return socket.readNow(buffers, ec);
        }
        void complete(GatheringSocket& socket, boost::system::error_code ec, std::size_t n) override {
            boost::asio::dispatch(socket.socket_.get_executor(),
                                  boost::beast::bind_front_handler(std::move(handler), ec, n));
        }
        Buffers buffers;
        Handler handler;
    };

    // Lives as long as a send or a wait for readiness is in flight, so its buffers and its
    // completions outlive the socket when the session goes first.
    struct State {
        GatheringSocket* owner = nullptr;
        std::vector<char> out;       // gathered, not yet handed to the kernel
        std::vector<char> inFlight;  // the send in flight
        bool sending = false;
        boost::system::error_code error;
        std::function<void()> room;
        std::function<void()> drained;
        // False from a read that emptied the kernel's queue until the wait registered by that
        // same read completes; a wait is in flight exactly while it is false.
        bool readable = true;
        std::unique_ptr<PendingReadBase> pendingRead;
    };

    // One non-blocking receive. A short one (or one that found nothing) has taken everything
    // the kernel held: the wait for more is registered here, before the thread can poll again.
    template <class Buffers>
    std::size_t readNow(const Buffers& buffers, boost::system::error_code& ec) {
        const std::size_t n = socket_.read_some(buffers, ec);
        const bool emptied = ec == boost::asio::error::would_block || (!ec && n < boost::asio::buffer_size(buffers));
        if (emptied && state_->readable) {
            state_->readable = false;
            socket_.async_wait(Socket::wait_read, [st = state_](boost::system::error_code wec) { ready(st, wec); });
        }
        return n;
    }

    static void ready(const std::shared_ptr<State>& st, boost::system::error_code ec) {
        st->readable = true;
        if (st->owner == nullptr || !st->pendingRead) return;
        auto pending = std::move(st->pendingRead);
        // A failed wait (the socket closed) fails the read; else the read is made now.
        std::size_t n = 0;
        if (!ec) n = pending->read(*st->owner, ec);
        if (ec == boost::asio::error::would_block) {
            st->pendingRead = std::move(pending);  // ready for bytes already taken: wait again
            return;
        }
        pending->complete(*st->owner, ec, n);
    }

    template <class Buffers>
    std::size_t gather(const Buffers& buffers) {
        std::size_t n = 0;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            boost::asio::const_buffer b(*it);
            const char* p = static_cast<const char*>(b.data());
            state_->out.insert(state_->out.end(), p, p + b.size());
            n += b.size();
        }
        if (!state_->sending) send();
        return n;
    }

    void send() {
        state_->sending = true;
        state_->inFlight.swap(state_->out);
        state_->out.clear();
        boost::asio::async_write(socket_, boost::asio::buffer(state_->inFlight),
                                 [st = state_](boost::system::error_code ec, std::size_t) { sent(st, ec); });
    }

    static void sent(const std::shared_ptr<State>& st, boost::system::error_code ec) {
        st->sending = false;
        st->inFlight.clear();
        if (st->owner == nullptr) return;  // the socket is gone
        if (ec) {
            st->error = ec;
            st->out.clear();
        } else if (!st->out.empty()) {
            st->owner->send();
        }
        if (st->room && (st->error || st->out.size() < st->owner->holdLimit_)) std::exchange(st->room, nullptr)();
        if (st->drained && (st->error || (!st->sending && st->out.empty()))) std::exchange(st->drained, nullptr)();
    }

    Socket socket_;
    std::size_t holdLimit_;
    std::shared_ptr<State> state_;
};

// The closing handshake ends with the socket's teardown; what is still gathered (the close
// frame among it) is sent first.
template <class Handler>
void async_teardown(boost::beast::role_type role, GatheringSocket& socket, Handler&& handler) {
    auto h = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    socket.whenDrained([&socket, role, h] { boost::beast::websocket::async_teardown(role, socket.next_layer(), std::move(*h)); });
}

inline void teardown(boost::beast::role_type role, GatheringSocket& socket, boost::system::error_code& ec) {
    boost::beast::websocket::teardown(role, socket.next_layer(), ec);
}

}  // namespace ludo::server
