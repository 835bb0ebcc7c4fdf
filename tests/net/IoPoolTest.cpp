// The network threads' placement on cores.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <boost/asio/post.hpp>

#include <mutex>
#include <set>
#include <vector>

#include "server/net/IoPool.h"

namespace ludo::server {
namespace {

std::set<int> coresOfCallingThread() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::set<int> out;
    if (::pthread_getaffinity_np(::pthread_self(), sizeof set, &set) != 0) return out;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) out.insert(cpu);
    return out;
}

// The cores each thread of the pool may run on, seen from inside its context.
std::vector<std::set<int>> coresOfPoolThreads(int threads, bool pin) {
    IoPool pool(threads, pin);
    std::mutex mutex;
    std::vector<std::set<int>> seen;
    for (int i = 0; i < threads; ++i) {
        boost::asio::post(pool.next(), [&] {
            std::lock_guard lock(mutex);
            seen.push_back(coresOfCallingThread());
            if (static_cast<int>(seen.size()) == threads) pool.stop();
        });
    }
    pool.run([](const std::string&) {});
    return seen;
}

TEST(IoPool, PinsEachThreadToACoreOfItsOwnWhenThereAreEnoughCores) {
    const auto allowed = coresOfCallingThread();
    if (allowed.size() < 2) GTEST_SKIP() << "needs two cores";
    struct Case {
        int threads;
        bool pin;
        bool pinned;  // each thread on one core, no two on the same
    };
    const int tooMany = static_cast<int>(allowed.size()) + 1;
    for (const Case c : {Case{2, true, true}, Case{2, false, false}, Case{tooMany, true, false}}) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, pin " + std::to_string(c.pin));
        auto seen = coresOfPoolThreads(c.threads, c.pin);
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.threads));
        std::set<int> distinct;
        for (const auto& cores : seen) {
            if (c.pinned) {
                ASSERT_EQ(cores.size(), 1u);
                EXPECT_TRUE(allowed.count(*cores.begin()));
                distinct.insert(*cores.begin());
            } else {
                EXPECT_EQ(cores, allowed);
            }
        }
        if (c.pinned) {
            EXPECT_EQ(distinct.size(), seen.size());
        }
        // The thread that ran the pool serves on with the cores it had.
        EXPECT_EQ(coresOfCallingThread(), allowed);
    }
}

}  // namespace
}  // namespace ludo::server
