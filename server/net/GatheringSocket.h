// A WebSocket connection's socket with its writes gathered: what is written while a send is in
// flight is copied into one buffer and leaves in the next send, all of it in one system call.
// With nothing in flight a write goes out at once, as on the bare socket; under backlog a
// session's queued frames go out together instead of one send each.
//
// A write completes as soon as its bytes are gathered, while fewer than holdLimit bytes wait;
// past that the owner stops writing until whenRoom calls back, so a peer that does not read
// still fills the session's own bounded queue, which drops it. Reads pass straight through.
// Everything runs on the socket's strand.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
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
    }
    ~GatheringSocket() {
        state_->owner = nullptr;
        state_->room = nullptr;
        state_->drained = nullptr;
    }
    GatheringSocket(const GatheringSocket&) = delete;
    GatheringSocket& operator=(const GatheringSocket&) = delete;

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    Socket& next_layer() { return socket_; }
    const Socket& next_layer() const { return socket_; }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return socket_.async_read_some(buffers, std::forward<Token>(token));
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
    // Lives as long as a send is in flight, so its buffer and its completion outlive the
    // socket when the session goes first.
    struct State {
        GatheringSocket* owner = nullptr;
        std::vector<char> out;       // gathered, not yet handed to the kernel
        std::vector<char> inFlight;  // the send in flight
        bool sending = false;
        boost::system::error_code error;
        std::function<void()> room;
        std::function<void()> drained;
    };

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
