// Players pressing Start at the same instant on the real server, from several threads: each pair
// at its own table, its two members on different threads, both asking in the same moment. Every
// pair meets in one room of two, so nobody waits alone for a bot: on one node, and on three
// nodes sharing one PostgreSQL and one Redis with the two members of a pair on different nodes.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NetDevice.h"
#include "tests/support/Deployment.h"

namespace ludo::nettest {
namespace {

constexpr int kPairs = 100;
constexpr int kThreads = 4;

struct Seat : IRealtimeListener {
    std::unique_ptr<net::NetRealtime> client;
    int pair = 0;
    bool created = false;
    bool joined = false;
    bool failed = false;
    int entered = 0;
    void onCreatedRoom() override { created = true; }
    void onJoinedRoom() override { joined = true; }
    void onJoinRandomFailed(const ServiceError&) override { failed = true; }
    void onCreateRoomFailed(const ServiceError&) override { failed = true; }
    void onPlayerEnteredRoom(const RealtimePlayer&) override { ++entered; }
    // In a room holding its pair.
    bool settled() const {
        const auto* room = client->currentRoom();
        return failed || (room != nullptr && room->playerCount() == 2);
    }
};

// Seat i connects to servers[i % servers.size()].
void raceOnce(const std::vector<std::string>& servers) {
    NetDevice account(servers[0]);
    ASSERT_TRUE(account.goOnline("race"));  // one account may hold several realtime connections
    std::vector<net::NetOptions> options(servers.size());
    for (std::size_t n = 0; n < servers.size(); ++n) net::setServerAddress(options[n], servers[n]);

    // Seat 2k and 2k+1 form pair k; seats go round the threads, so a pair's members never share one.
    std::vector<std::unique_ptr<Seat>> seats;
    for (int i = 0; i < 2 * kPairs; ++i) {
        auto s = std::make_unique<Seat>();
        s->pair = i / 2;
        s->client = std::make_unique<net::NetRealtime>(options[static_cast<std::size_t>(i) % options.size()]);
        s->client->addListener(*s);
        seats.push_back(std::move(s));
    }
    auto threadSeats = [&](int t) {
        std::vector<Seat*> mine;
        for (std::size_t i = static_cast<std::size_t>(t); i < seats.size(); i += kThreads) mine.push_back(seats[i].get());
        return mine;
    };
    auto pump = [](const std::vector<Seat*>& mine, const std::function<bool(Seat&)>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            bool all = true;
            for (auto* s : mine) {
                s->client->poll();
                if (!done(*s)) all = false;
            }
            if (all) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    std::latch connected(kThreads);
    std::vector<int> results(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto mine = threadSeats(t);
            for (auto* s : mine) {
                s->client->connect(RealtimeAuth{account.accountId(), account.token(), account.accountId()}, "ludo-test", "1.4");
            }
            bool up = pump(mine, [](Seat& s) { return s.client->isConnected(); });
            connected.arrive_and_wait();  // Start is pressed everywhere at the same moment
            if (!up) return;
            for (auto* s : mine) {
                std::string key = "ClassicTwoPlayer" + std::to_string(s->pair);
                RoomOptions room;
                room.maxPlayers = 2;
                room.customProperties = {{"m", key}};
                room.lobbyProperties = {"m", "v"};
                s->client->joinRandomOrCreateRoom({{"m", key}}, 0, room);
                s->client->flush();
            }
            results[t] = pump(mine, [](Seat& s) { return s.settled(); }) ? 1 : 2;
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(results[t], 1) << "thread " << t << " did not settle";

    int created = 0;
    std::set<std::string> rooms;
    for (int k = 0; k < kPairs; ++k) {
        Seat& a = *seats[2 * k];
        Seat& b = *seats[2 * k + 1];
        ASSERT_FALSE(a.failed || b.failed) << "pair " << k;
        ASSERT_TRUE(a.client->currentRoom() && b.client->currentRoom()) << "pair " << k;
        EXPECT_EQ(a.client->currentRoom()->name, b.client->currentRoom()->name) << "pair " << k;
        EXPECT_NE(a.created, b.created) << "pair " << k << ": exactly one of the two made the room";
        created += a.created + b.created;
        rooms.insert(a.client->currentRoom()->name);
    }
    EXPECT_EQ(created, kPairs);
    EXPECT_EQ(rooms.size(), static_cast<std::size_t>(kPairs));
}

TEST(QuickMatchRace, HundredPairsPressingStartAtOnceEachMeetInOneRoom) {
    ServerProcess server{{"--threads", "4", "--max-connections-per-address", "1000"}};
    ASSERT_TRUE(server.start());
    raceOnce({server.address()});
}

TEST(QuickMatchRace, HundredPairsOnDifferentNodesPressingAtOnceEachMeetInOneRoom) {
    if (auto why = Deployment::unavailable()) GTEST_SKIP() << *why;
    Deployment deployment{Deployment::Options{
        .nodes = 3, .nodeArgs = {"--threads", "2", "--max-connections-per-address", "1000"}}};
    ASSERT_TRUE(deployment.start()) << deployment.error();
    raceOnce(deployment.addresses());
}

}  // namespace
}  // namespace ludo::nettest
