// One io_context per network thread.
#include "server/net/IoPool.h"

namespace ludo::server {

IoPool::IoPool(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i) {
        // One thread per context: posts from that thread skip the queue lock.
        contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
        work_.push_back(boost::asio::make_work_guard(*contexts_.back()));
    }
}

boost::asio::io_context& IoPool::next() {
    return *contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
}

namespace {

// A handler that throws loses its own work (and with it, through the shared pointers it held,
// the connection it served); the thread logs one line and goes on serving everybody else.
void runGuarded(boost::asio::io_context& context, const IoPool::Report& report) {
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception& e) {
            report(std::string("A connection ended with an error: ") + e.what());
        } catch (...) {
            report("A connection ended with an unknown error");
        }
    }
}

}  // namespace

void IoPool::run(const Report& report) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i)
        threads.emplace_back([this, i, &report] { runGuarded(*contexts_[i], report); });
    runGuarded(*contexts_[0], report);
    for (auto& t : threads) t.join();
}

void IoPool::stop() {
    for (auto& w : work_) w.reset();
    for (auto& c : contexts_) c->stop();
}

}  // namespace ludo::server
