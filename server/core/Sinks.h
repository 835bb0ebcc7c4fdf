// How the services reach one connection: its id, and the sink that takes what the service tells
// it. A sink is called with the service's lock held, in delivery order: it must only queue the
// message or hand it to its transport without waiting (never call back into the service) and
// return. The lock checks that rule.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "base/Assert.h"

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"

namespace ludo::core {

using ConnectionId = std::uint64_t;

using RealtimeSink = std::function<void(RealtimeMessage)>;
using ChatSink = std::function<void(ChatMessage)>;

// One entry of a room's stream as its receivers get it: made once when it is appended and
// shared by all of them, so a room of four costs one entry, not three copies, and a transport
// that sends text encodes it once for everybody.
class RoomEntry {
public:
    explicit RoomEntry(RealtimeMessage message) : message_(std::move(message)) {}
    const RealtimeMessage& message() const { return message_; }
    // The entry in the wire's JSON, encoded by the first receiver that asks; safe from any
    // thread, and the same bytes for every receiver.
    const std::string& text() const;

private:
    RealtimeMessage message_;
    // Not a once_flag: its first call ends in a futex wake, a system call for every entry.
    mutable std::atomic<bool> encoded_{false};
    mutable std::mutex encoding_;
    mutable std::string text_;
};
using SharedRoomEntry = std::shared_ptr<const RoomEntry>;

// Takes the entries of a room's stream, under the same rules as a RealtimeSink.
using RoomEntrySink = std::function<void(const SharedRoomEntry&)>;
// For receivers that want the message itself (the in-process transport): each gets a copy.
RoomEntrySink copyingEntrySink(RealtimeSink sink);

// The lock of a service that calls sinks. Taken again by the thread that holds it, it would
// deadlock without a word; that can only be a sink calling back into its service, so it stops
// the process naming the rule instead. It may also be held shared (the room service's events,
// each under its room's own lock as well), with the same check.
class ServiceLock {
public:
    void lock() {
        checkNotHeldHere();
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock() {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }
    void lock_shared() {
        checkNotHeldHere();
        mutex_.lock_shared();
        sharedHere_ = this;
    }
    void unlock_shared() {
        sharedHere_ = nullptr;
        mutex_.unlock_shared();
    }

private:
    void checkNotHeldHere() const {
        LUDO_ASSERT(owner_.load(std::memory_order_relaxed) != std::this_thread::get_id() && sharedHere_ != this,
                    "a sink called back into its service; a sink may only queue the message and return");
    }

    std::shared_mutex mutex_;
    // The lock this thread holds shared, if any (a thread holds at most one service's at once).
    static inline thread_local const ServiceLock* sharedHere_ = nullptr;
    // Only ever equal to a thread's own id while that thread holds the lock, so a relaxed read
    // that sees its own id is never stale.
    std::atomic<std::thread::id> owner_{};
};

}  // namespace ludo::core
