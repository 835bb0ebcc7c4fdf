// Threads for blocking work (store calls, password hashing) away from the network threads. A
// pool may bound how much work waits for it: past the bound tryPost refuses at once, so a flood
// of costly requests is answered instead of queued for ever. Work that throws is logged and
// dropped; it never ends a thread or the process.
#pragma once

#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace ludo::server {

class WorkPool {
public:
    using Report = std::function<void(const std::string&)>;
    // maxQueued 0: unbounded. report gets one line for work that threw.
    WorkPool(std::string name, int threads, Report report, std::size_t maxQueued = 0);

    // Queues the work unless the bound is reached; false when nothing was queued.
    bool tryPost(std::function<void()> work);
    void post(std::function<void()> work);
    // Waits for the work already queued to finish.
    void join() { pool_.join(); }
    std::size_t queued() const { return queued_.load(); }

private:
    std::string name_;
    Report report_;
    std::size_t maxQueued_;
    std::atomic<std::size_t> queued_{0};
    boost::asio::thread_pool pool_;
};

}  // namespace ludo::server
