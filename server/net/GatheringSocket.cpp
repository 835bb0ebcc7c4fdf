// The connection's ordered outgoing queue: direct writes, the strand's sends, closing.
#include "server/net/GatheringSocket.h"

#include "server/net/IoPool.h"

#include <boost/asio/write.hpp>
#include <boost/beast/websocket/detail/frame.hpp>

#include <sys/socket.h>

#include <cerrno>
#include <optional>

namespace ludo::server {

GatheringSocket::Outbox::Outbox(Socket& socket, Bound bound)
    : fd_(socket.native_handle()), socket_(&socket), bound_(bound) {}

GatheringSocket::Outbox::Result GatheringSocket::Outbox::sendText(std::string_view payload) {
    // One whole text frame, unmasked as a server's frames are, its header laid out by the
    // WebSocket library's own frame writer.
    boost::beast::websocket::detail::frame_header fh{};
    fh.op = boost::beast::websocket::detail::opcode::text;
    fh.fin = true;
    fh.mask = false;
    fh.len = payload.size();
    boost::beast::websocket::detail::fh_buffer header;
    boost::beast::websocket::detail::write(header, fh);
    const auto head = header.data();
    iovec parts[2] = {{const_cast<void*>(head.data()), head.size()},
                      {const_cast<char*>(payload.data()), payload.size()}};
    return write(parts, payload.empty() ? 1 : 2, head.size() + payload.size(), true);
}

void GatheringSocket::Outbox::endData() {
    std::lock_guard lock(mutex_);
    dataEnded_ = true;
}

GatheringSocket::Outbox::Result GatheringSocket::Outbox::write(const iovec* parts, int count, std::size_t total,
                                                               bool data) {
    std::unique_lock lock(mutex_);
    if (closed_ || error_ || (data && dataEnded_)) return Result::Dropped;
    if (sending_ || held_ || !out_.empty()) {
        // Behind what waits, so the connection's order holds.
        if (out_.size() + inFlightBytes_ + total > bound_.bytes || outFrames_ + inFlightFrames_ + 1 > bound_.frames) {
            closed_ = true;
            out_.clear();
            outFrames_ = 0;
            lock.unlock();
            overBound();
            return Result::OverBound;
        }
        queueLocked(parts, count, 0);
        return Result::Sent;
    }
    const auto sent = sendLocked(parts, count);
    if (!sent) return Result::Dropped;
    if (*sent == total) {
        holdLocked();
        return Result::Sent;
    }
    // The kernel took part of it: the rest waits, and the strand sends it once it can.
    queueLocked(parts, count, *sent);
    sending_ = true;
    lock.unlock();
    kick();
    return Result::Sent;
}

std::optional<std::size_t> GatheringSocket::Outbox::sendLocked(const iovec* parts, int count) {
    msghdr msg{};
    msg.msg_iov = const_cast<iovec*>(parts);
    msg.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t n;
    do {
        n = ::sendmsg(fd_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    // The connection is broken; its read fails as well and ends the session.
    error_ = boost::system::error_code(errno, boost::system::system_category());
    out_.clear();
    outFrames_ = 0;
    return std::nullopt;
}

namespace {

// The connections this io thread wrote to directly since its last release, released by one
// handler for all of them.
thread_local std::vector<std::shared_ptr<GatheringSocket::Outbox>> heldHere;
thread_local std::vector<std::shared_ptr<GatheringSocket::Outbox>> releasing;

}  // namespace

void GatheringSocket::Outbox::holdLocked() {
    auto* io = IoPool::current();
    if (io == nullptr) return;
    held_ = true;
    if (heldHere.empty()) boost::asio::post(*io, [] { releaseHeld(); });
    heldHere.push_back(shared_from_this());
}

void GatheringSocket::Outbox::releaseHeld() {
    releasing.swap(heldHere);  // what release holds again goes to the next round
    for (auto& box : releasing) box->release();
    releasing.clear();
}

// What was written for the connection since its last direct write leaves in one sendmsg.
void GatheringSocket::Outbox::release() {
    std::unique_lock lock(mutex_);
    held_ = false;
    if (sending_ || closed_ || error_ || out_.empty()) return;
    iovec part{out_.data(), out_.size()};
    const auto sent = sendLocked(&part, 1);
    if (!sent) return;
    if (*sent == out_.size()) {
        out_.clear();
        outFrames_ = 0;
        holdLocked();
        return;
    }
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(*sent));
    sending_ = true;
    lock.unlock();
    kick();
}

void GatheringSocket::Outbox::queueLocked(const iovec* parts, int count, std::size_t skip) {
    for (int i = 0; i < count; ++i) {
        const char* p = static_cast<const char*>(parts[i].iov_base);
        std::size_t size = parts[i].iov_len;
        if (skip >= size) {
            skip -= size;
            continue;
        }
        out_.insert(out_.end(), p + skip, p + size);
        skip = 0;
    }
    ++outFrames_;
}

// The strand is reached through the socket, while it lives: a strand kept here could outlive
// its io_context.
void GatheringSocket::Outbox::kick() {
    std::lock_guard lock(mutex_);
    if (socket_ == nullptr) return;
    boost::asio::post(socket_->get_executor(), [box = shared_from_this()] {
        std::lock_guard held(box->mutex_);
        box->startSendLocked();
    });
}

void GatheringSocket::Outbox::overBound() {
    auto keep = keepAlive_.lock();
    if (!keep) return;
    std::lock_guard lock(mutex_);
    if (socket_ == nullptr) return;
    boost::asio::post(socket_->get_executor(), [box = shared_from_this(), keep = std::move(keep)] {
        if (box->onOverBound_) box->onOverBound_();
    });
}

// The send is started under the lock: the socket cannot be closed or destroyed meanwhile.
void GatheringSocket::Outbox::startSendLocked() {
    if (closed_ || error_ || socket_ == nullptr || out_.empty()) {
        sending_ = false;
        out_.clear();
        outFrames_ = 0;
        return;
    }
    inFlight_.swap(out_);
    out_.clear();
    inFlightBytes_ = inFlight_.size();
    inFlightFrames_ = outFrames_;
    outFrames_ = 0;
    sending_ = true;
    boost::asio::async_write(*socket_, boost::asio::buffer(inFlight_),
                             [box = shared_from_this()](boost::system::error_code ec, std::size_t) { box->sent(ec); });
}

void GatheringSocket::Outbox::sent(boost::system::error_code ec) {
    std::unique_lock lock(mutex_);
    sending_ = false;
    inFlight_.clear();
    inFlightBytes_ = 0;
    inFlightFrames_ = 0;
    if (socket_ == nullptr) return;  // the socket is gone
    if (ec && !error_) error_ = ec;
    if (closed_ || error_) {
        out_.clear();
        outFrames_ = 0;
    } else if (!out_.empty()) {
        startSendLocked();
    }
    std::function<void()> drained;
    if (drained_ && (closed_ || error_ || (!sending_ && out_.empty()))) drained = std::exchange(drained_, nullptr);
    lock.unlock();
    if (drained) drained();
}

boost::system::error_code GatheringSocket::Outbox::failure() {
    std::lock_guard lock(mutex_);
    return error_ ? error_ : boost::system::error_code(boost::asio::error::operation_aborted);
}

GatheringSocket::GatheringSocket(Socket&& socket, Bound bound)
    : socket_(std::move(socket)), outbox_(std::shared_ptr<Outbox>(new Outbox(socket_, bound))) {}

GatheringSocket::~GatheringSocket() {
    std::function<void()> drained;
    {
        std::lock_guard lock(outbox_->mutex_);
        outbox_->closed_ = true;
        outbox_->socket_ = nullptr;
        outbox_->out_.clear();
        drained = std::move(outbox_->drained_);
    }
    outbox_->onOverBound_ = nullptr;
    // socket_ closes its descriptor after this, with the queue marked closed.
}

void GatheringSocket::setOwner(std::weak_ptr<void> keepAlive, std::function<void()> onOverBound) {
    outbox_->keepAlive_ = std::move(keepAlive);
    outbox_->onOverBound_ = std::move(onOverBound);
}

void GatheringSocket::markClosed() {
    std::lock_guard lock(outbox_->mutex_);
    outbox_->closed_ = true;
    outbox_->out_.clear();
    outbox_->outFrames_ = 0;
}

void GatheringSocket::close() {
    markClosed();
    boost::system::error_code ec;
    socket_.close(ec);
}

void GatheringSocket::whenDrained(std::function<void()> callback) {
    {
        std::lock_guard lock(outbox_->mutex_);
        if (!(outbox_->closed_ || outbox_->error_ || (!outbox_->sending_ && outbox_->out_.empty()))) {
            // What waits behind a direct write goes now, from here.
            if (!outbox_->sending_) outbox_->startSendLocked();
            outbox_->drained_ = std::move(callback);
            return;
        }
    }
    callback();
}

void teardown(boost::beast::role_type role, GatheringSocket& socket, boost::system::error_code& ec) {
    socket.markClosed();
    boost::beast::websocket::teardown(role, socket.socket(), ec);
}

}  // namespace ludo::server
