// A session's inbox: what many threads hand it arrives on its strand, all of it, in the order
// each thread handed it over, and never inside the call that handed it over.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "server/net/Inbox.h"

namespace ludo::server {
namespace {

namespace asio = boost::asio;

struct Owner {
    explicit Owner(asio::io_context& io) : strand(io.get_executor()) {}
    Strand executor() { return strand; }
    Strand strand;
};

struct Item {
    int from = 0;
    int n = 0;
};

thread_local bool insidePut = false;

TEST(Inbox, ItemsFromManyThreadsArriveAllInEachSendersOrderOnTheStrand) {
    constexpr int kThreads = 4;  // the last one puts from the strand's own thread, as a relay within a thread does
    constexpr int kItems = 20000;
    asio::io_context io(1);
    auto guard = asio::make_work_guard(io);
    auto owner = std::make_shared<Owner>(io);

    std::vector<int> next(kThreads, 0);
    std::atomic<int> delivered{0};
    bool offStrand = false, reentered = false, outOfOrder = false;
    auto inbox = std::make_shared<Inbox<Item, Owner>>(owner, [&](Item&& item) {
        offStrand |= !owner->strand.running_in_this_thread();
        reentered |= insidePut;
        outOfOrder |= item.n != next[item.from];
        next[item.from] = item.n + 1;
        delivered.fetch_add(1, std::memory_order_relaxed);
    });
    auto putAll = [&](int from) {
        for (int n = 0; n < kItems; ++n) {
            insidePut = true;
            inbox->put(Item{from, n});
            insidePut = false;
            if (n % 997 == 0) std::this_thread::yield();  // let some drains run between puts
        }
    };

    std::thread runner([&] { io.run(); });
    std::vector<std::thread> putters;
    for (int t = 0; t + 1 < kThreads; ++t) putters.emplace_back(putAll, t);
    asio::post(owner->strand, [&] { putAll(kThreads - 1); });
    for (auto& t : putters) t.join();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (delivered.load() < kThreads * kItems && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    guard.reset();
    io.stop();
    runner.join();

    EXPECT_EQ(delivered.load(), kThreads * kItems);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kItems) << "sender " << t;
    EXPECT_FALSE(outOfOrder);
    EXPECT_FALSE(offStrand);
    EXPECT_FALSE(reentered);
}

TEST(Inbox, WhatComesAfterItsOwnerEndedIsDropped) {
    asio::io_context io(1);
    auto owner = std::make_shared<Owner>(io);
    int delivered = 0;
    auto inbox = std::make_shared<Inbox<Item, Owner>>(owner, [&](Item&&) { ++delivered; });

    inbox->put(Item{0, 0});  // a drain on its way holds the owner: this one still arrives
    owner.reset();
    io.run();
    EXPECT_EQ(delivered, 1);

    inbox->put(Item{0, 1});
    inbox->put(Item{0, 2});
    io.restart();
    io.run();
    EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace ludo::server
