// A WebSocket connection's socket with one ordered queue of outgoing bytes that any thread may
// write to. Every byte of the connection goes through it: the text messages the session sends
// (framed here, from whichever thread produced them) and the frames the WebSocket stream writes
// itself (the upgrade's answer, pings, pongs, the close).
//
// A write that finds nothing queued or in flight goes out at once with one non-blocking
// sendmsg from the writing thread, so a room entry reaches a receiver on the other io thread
// without a hop through that thread's queue. On an io thread that write then counts as in
// flight until the handlers already queued on that thread have run: what is written for the
// same connection meanwhile waits and leaves in one sendmsg after them. An idle server sends
// each message at once; one that is behind sends each connection's backlog together, as many
// messages per system call as it is behind. What the kernel does not take at once waits in
// the queue as well, and the socket's strand sends it once it can. What waits is bounded
// (bytes and frames); a peer that lets it pass the bound is not reading, and its connection
// is ended.
//
// No thread writes to the descriptor after it was closed (it could belong to another
// connection by then): every close marks the queue closed under its lock first. Reads pass
// straight through and run on the strand.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "server/net/Socket.h"

namespace ludo::server {

class GatheringSocket {
public:
    using executor_type = Socket::executor_type;

    struct Bound {
        std::size_t bytes = 1024 * 1024;
        std::size_t frames = 4096;
    };

    // The queue of one connection, shared with whoever delivers to it from other threads; it
    // outlives the socket, and once the socket is gone every write to it is dropped.
    class Outbox : public std::enable_shared_from_this<Outbox> {
    public:
        enum class Result {
            Sent,      // written now or queued behind what waits
            Dropped,   // the connection is closing or closed: nothing more goes out
            OverBound, // the queue would pass its bound: it was cleared and closed
        };
        // Frames `payload` as one unmasked text frame and writes it; safe from any thread.
        Result sendText(std::string_view payload);
        // Nothing but the stream's own frames (the close) goes out after this.
        void endData();

    private:
        friend class GatheringSocket;
        Outbox(Socket& socket, Bound bound);

        // Writes the buffers now when nothing waits, as far as the kernel takes them, and
        // queues the rest; behind what waits otherwise. data: a message (not a frame of the
        // stream's own), refused once the data has ended.
        Result write(const iovec* parts, int count, std::size_t total, bool data);
        void queueLocked(const iovec* parts, int count, std::size_t skip);
        // One non-blocking sendmsg, under the lock: the bytes the kernel took (none for now
        // counts as 0), or nothing when the connection is broken (then error_ is set and what
        // waits is dropped).
        std::optional<std::size_t> sendLocked(const iovec* parts, int count);
        // The strand's send of what is queued, started under the lock.
        void startSendLocked();
        // After a direct write on an io thread: later writes wait until release runs there.
        void holdLocked();
        void release();
        static void releaseHeld();
        void sent(boost::system::error_code ec);
        void kick();
        void overBound();
        boost::system::error_code failure();

        std::mutex mutex_;
        int fd_;
        Socket* socket_;  // used under the lock; null once the socket is gone
        Bound bound_;
        std::vector<char> out_;       // queued, not yet handed to the kernel
        std::size_t outFrames_ = 0;
        std::vector<char> inFlight_;  // the strand's send in flight (its bytes: not under the lock)
        std::size_t inFlightBytes_ = 0;
        std::size_t inFlightFrames_ = 0;
        bool sending_ = false;        // a strand send is in flight or about to start
        bool held_ = false;           // a direct write counts as in flight until release
        bool dataEnded_ = false;
        bool closed_ = false;         // no byte may be written to the descriptor any more
        boost::system::error_code error_;
        std::function<void()> drained_;       // under the lock, called on the strand
        // Set once before anything is sent from another thread:
        std::weak_ptr<void> keepAlive_;       // the owner, held while its callback is posted
        std::function<void()> onOverBound_;   // called on the strand once the bound is passed
    };

    GatheringSocket(Socket&& socket, Bound bound);
    ~GatheringSocket();
    GatheringSocket(const GatheringSocket&) = delete;
    GatheringSocket& operator=(const GatheringSocket&) = delete;

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    Socket& socket() { return socket_; }
    const std::shared_ptr<Outbox>& outbox() const { return outbox_; }

    // The owner that posted work must keep alive, and what it does (on the strand) when its
    // peer let the queue pass its bound. Set once, before anything is sent from elsewhere.
    void setOwner(std::weak_ptr<void> keepAlive, std::function<void()> onOverBound);

    // Marks the queue closed, then closes the descriptor. Strand only.
    void close();
    // Only marks it: the caller closes the descriptor itself, after this.
    void markClosed();
    // Calls back once everything queued has been sent (or the socket has failed). Strand only.
    void whenDrained(std::function<void()> callback);

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return socket_.async_read_some(buffers, std::forward<Token>(token));
    }

    // The stream's own writes: whole frames, queued in order with everything else. Completes
    // (never inside this call) once the bytes are written or queued.
    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const Buffers& b) {
                iovec parts[8];
                int count = 0;
                std::size_t total = 0;
                std::vector<char> flat;  // more pieces than fit: one copy
                for (auto it = boost::asio::buffer_sequence_begin(b); it != boost::asio::buffer_sequence_end(b); ++it) {
                    boost::asio::const_buffer piece(*it);
                    if (piece.size() == 0) continue;
                    total += piece.size();
                    if (count < 8) parts[count] = iovec{const_cast<void*>(piece.data()), piece.size()};
                    ++count;
                }
                if (count > 8) {
                    flat.reserve(total);
                    for (auto it = boost::asio::buffer_sequence_begin(b); it != boost::asio::buffer_sequence_end(b); ++it) {
                        boost::asio::const_buffer piece(*it);
                        const char* p = static_cast<const char*>(piece.data());
                        flat.insert(flat.end(), p, p + piece.size());
                    }
                    parts[0] = iovec{flat.data(), flat.size()};
                    count = 1;
                }
                boost::system::error_code ec;
                if (outbox_->write(parts, count, total, false) != Outbox::Result::Sent) ec = outbox_->failure();
                boost::asio::post(socket_.get_executor(),
                                  boost::beast::bind_front_handler(std::move(handler), ec, ec ? 0 : total));
            },
            token, buffers);
    }

private:
    Socket socket_;
    std::shared_ptr<Outbox> outbox_;
};

// The closing handshake ends with the socket's teardown; what is still queued (the close
// frame among it) is sent first, and nothing is written after.
template <class Handler>
void async_teardown(boost::beast::role_type role, GatheringSocket& socket, Handler&& handler) {
    auto h = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    socket.whenDrained([&socket, role, h] {
        socket.markClosed();  // the teardown shuts the descriptor down and closes it
        boost::beast::websocket::async_teardown(role, socket.socket(), std::move(*h));
    });
}

void teardown(boost::beast::role_type role, GatheringSocket& socket, boost::system::error_code& ec);

// The stream's own time-outs close the lowest layer, which is this socket.
inline void beast_close_socket(GatheringSocket& socket) { socket.close(); }

}  // namespace ludo::server
