// The network threads: one io_context per thread, each run by exactly that thread. Every
// connection and every room relay lives on one of them (chosen round-robin), so work posted
// within a thread stays in that thread's own queue without locking; only what crosses to
// another thread (a relay reaching a member elsewhere) takes the other queue's lock.
#pragma once

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <memory>
#include <thread>
#include <vector>

namespace ludo::server {

class IoPool {
public:
    // pinThreads: each thread on a core of its own among those this process may use, when
    // there are at least as many such cores as threads. Unpinned, the scheduler would at
    // times run both threads on one core for seconds while another stays idle, which shows as
    // a latency tail. With fewer cores than threads nothing is pinned: the threads then share
    // the cores as the scheduler decides.
    explicit IoPool(int threads, bool pinThreads = false);

    boost::asio::io_context& first() { return *contexts_.front(); }
    boost::asio::io_context& next();  // round-robin

    // Runs every context, the first on the calling thread; returns once all are stopped. An
    // exception out of a handler is reported (one line) and the context runs on.
    using Report = std::function<void(const std::string&)>;
    void run(const Report& report);
    void stop();

    // The io_context the calling thread runs, while it runs one (null on other threads).
    static boost::asio::io_context* current() { return current_; }
    // Marks the calling thread as running `context` for as long as it lives (the pool's own
    // threads do; a test's io thread may).
    class ThisThreadRuns {
    public:
        explicit ThisThreadRuns(boost::asio::io_context& context) : before_(current_) { current_ = &context; }
        ~ThisThreadRuns() { current_ = before_; }
        ThisThreadRuns(const ThisThreadRuns&) = delete;
        ThisThreadRuns& operator=(const ThisThreadRuns&) = delete;

    private:
        boost::asio::io_context* before_;
    };

private:
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::atomic<unsigned> next_{0};
    bool pin_ = false;
    static inline thread_local boost::asio::io_context* current_ = nullptr;
};

}  // namespace ludo::server
