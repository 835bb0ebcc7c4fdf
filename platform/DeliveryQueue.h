// Messages on their way to one client (in process, or received from the network): each gets a delivery time from the device's
// own (virtual) time plus a latency and a seeded jitter, but never earlier than the message
// before it, so jitter delays without reordering. Only what was queued before a poll started
// is delivered by it, so an answer to a request made in a callback waits for the next frame.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

namespace ludo {

struct LatencyOptions {
    // Seconds of the device's time (its engine's clock). Empty: no latency, next poll.
    std::function<double()> timeSource{};
    double latency = 0;  // seconds added to every message
    double jitter = 0;   // up to this many seconds more, drawn per message
    std::uint64_t seed = 1;
};

template <class T>
class DeliveryQueue {
public:
    explicit DeliveryQueue(LatencyOptions options)
        : options_(std::move(options)), random_(options_.seed) {}

    // Called from the service side (possibly under its lock): only queues.
    void push(T item) {
        std::lock_guard lock(mutex_);
        double at = 0;
        if (options_.timeSource) {
            at = options_.timeSource() + options_.latency;
            if (options_.jitter > 0) {
                at += std::uniform_real_distribution<double>(0, options_.jitter)(random_);
            }
            at = std::max(at, lastAt_);
            lastAt_ = at;
        }
        items_.push_back(Entry{at, std::move(item)});
        size_.store(items_.size(), std::memory_order_release);
    }

    // Removes and returns, in order, the items due now that were queued before this call.
    std::vector<T> takeDue() {
        // Most polls find nothing queued; they need neither the lock nor the time.
        if (size_.load(std::memory_order_acquire) == 0) return {};
        std::lock_guard lock(mutex_);
        double now = options_.timeSource ? options_.timeSource() : 0;
        std::vector<T> out;
        while (!items_.empty() && items_.front().at <= now) {
            out.push_back(std::move(items_.front().item));
            items_.pop_front();
        }
        size_.store(items_.size(), std::memory_order_release);
        return out;
    }

    bool empty() const { return size_.load(std::memory_order_acquire) == 0; }
    double now() const { return options_.timeSource ? options_.timeSource() : 0; }
    bool hasTime() const { return static_cast<bool>(options_.timeSource); }

private:
    struct Entry {
        double at;
        T item;
    };
    LatencyOptions options_;
    mutable std::mutex mutex_;
    std::mt19937_64 random_;
    std::deque<Entry> items_;
    std::atomic<std::size_t> size_{0};  // items_.size(), readable without the lock
    double lastAt_ = 0;
};

}  // namespace ludo
