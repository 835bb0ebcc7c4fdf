// How the services reach one connection: its id, and the sink that takes what the service tells
// it. A sink is called with the service's lock held, in delivery order: it must only queue the
// message (never call back into the service) and return. The lock checks that rule.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "base/Assert.h"

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"

namespace ludo::core {

using ConnectionId = std::uint64_t;

using RealtimeSink = std::function<void(RealtimeMessage)>;
using ChatSink = std::function<void(ChatMessage)>;

// The lock of a service that calls sinks. Taken again by the thread that holds it, it would
// deadlock without a word; that can only be a sink calling back into its service, so it stops
// the process naming the rule instead.
class ServiceLock {
public:
    void lock() {
        LUDO_ASSERT(owner_.load(std::memory_order_relaxed) != std::this_thread::get_id(),
                    "a sink called back into its service; a sink may only queue the message and return");
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock() {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
    // Only ever equal to a thread's own id while that thread holds the lock, so a relaxed read
    // that sees its own id is never stale.
    std::atomic<std::thread::id> owner_{};
};

}  // namespace ludo::core
