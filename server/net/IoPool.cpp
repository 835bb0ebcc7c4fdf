// One io_context per network thread.
#include "server/net/IoPool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <mutex>

#include "base/Log.h"

namespace ludo::server {

IoPool::IoPool(int threads, bool pinThreads) : pin_(pinThreads) {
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
    IoPool::ThisThreadRuns runs(context);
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

// The cores this process may run on.
std::vector<int> allowedCores() {
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cores.push_back(cpu);
    return cores;
}

// Hands each network thread a core of its own: the one the scheduler started it on when no
// sibling has taken that one, else the first free one. Starting from the scheduler's choice
// spreads the threads of several servers on one machine over idle cores rather than stacking
// them all on the first few.
class CoreClaims {
public:
    explicit CoreClaims(std::vector<int> cores) : free_(std::move(cores)) {}
    void pinCallingThread() {
        int core = -1;
        {
            std::lock_guard lock(mutex_);
            if (free_.empty()) return;
            auto it = std::find(free_.begin(), free_.end(), ::sched_getcpu());
            if (it == free_.end()) it = free_.begin();
            core = *it;
            free_.erase(it);
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        if (::pthread_setaffinity_np(::pthread_self(), sizeof set, &set) != 0)
            log("Could not pin a network thread to core " + std::to_string(core));
    }

private:
    std::mutex mutex_;
    std::vector<int> free_;
};

}  // namespace

void IoPool::run(const Report& report) {
    std::vector<int> cores;
    if (pin_) {
        cores = allowedCores();
        if (cores.size() < contexts_.size()) {
            log(std::to_string(contexts_.size()) + " network threads on " + std::to_string(cores.size()) +
                " cores: not pinned, they share the cores as the scheduler decides");
            cores.clear();
        }
    }
    const bool pin = !cores.empty();
    if (pin) log("Network threads pinned, each to a core of its own");
    CoreClaims claims(std::move(cores));
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i)
        threads.emplace_back([this, i, &report, &claims, pin] {
            if (pin) claims.pinCallingThread();
            runGuarded(*contexts_[i], report);
        });
    // The calling thread gets its old affinity back once its context is done (the shutdown
    // runs on it), so it is pinned only while it serves.
    cpu_set_t before;
    const bool restore = pin && ::pthread_getaffinity_np(::pthread_self(), sizeof before, &before) == 0;
    if (pin) claims.pinCallingThread();
    runGuarded(*contexts_[0], report);
    if (restore) ::pthread_setaffinity_np(::pthread_self(), sizeof before, &before);
    for (auto& t : threads) t.join();
}

void IoPool::stop() {
    for (auto& w : work_) w.reset();
    for (auto& c : contexts_) c->stop();
}

}  // namespace ludo::server
