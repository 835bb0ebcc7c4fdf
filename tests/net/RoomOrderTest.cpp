// One order per room on the real server: in many rooms at once, on several server threads, what a
// member does in quick succession (an event, then leaving or being cut off; a property change and
// an event in either order) reaches every other member in the order it was done.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NetDevice.h"
#include "tests/support/ServerProcess.h"

namespace ludo::nettest {
namespace {

constexpr int kRooms = 1000;

// Every room notice and event, as one ordered list of lines.
struct StreamLog : IRealtimeListener {
    std::vector<std::string> lines;
    bool joined = false;
    std::vector<DisconnectCause> disconnects;
    void onJoinedRoom() override { joined = true; }
    void onDisconnected(DisconnectCause cause) override { disconnects.push_back(cause); }
    void onPlayerEnteredRoom(const RealtimePlayer& p) override { lines.push_back("entered " + std::to_string(p.actorNumber)); }
    void onPlayerLeftRoom(const RealtimePlayer& p) override { lines.push_back("left " + std::to_string(p.actorNumber)); }
    void onMasterClientSwitched(const RealtimePlayer& p) override { lines.push_back("master " + std::to_string(p.actorNumber)); }
    void onRoomPropertiesUpdate(const RoomProperties& changed) override {
        for (const auto& [key, value] : changed) lines.push_back("prop " + key);
    }
};

struct Member {
    std::unique_ptr<net::NetRealtime> client;
    StreamLog log;
};

class RoomOrder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // Two accounts are enough: one account may hold several realtime connections.
        NetDevice a(server.address()), b(server.address());
        ASSERT_TRUE(a.goOnline("order-a"));
        ASSERT_TRUE(b.goOnline("order-b"));
        net::setServerAddress(options, server.address());
        for (int i = 0; i < kRooms; ++i) {
            actors.push_back(open(a));
            watchers.push_back(open(b));
        }
        ASSERT_TRUE(pump([&] {
            for (auto* m : all())
                if (!m->client->isConnected()) return false;
            return true;
        })) << "not every client connected";
        for (int i = 0; i < kRooms; ++i) actors[i]->client->createRoom("order-" + std::to_string(i), RoomOptions{});
        ASSERT_TRUE(pump([&] {
            for (auto& m : actors)
                if (!m->log.joined) return false;
            return true;
        }));
        for (int i = 0; i < kRooms; ++i) watchers[i]->client->joinRoom("order-" + std::to_string(i));
        ASSERT_TRUE(pump([&] {
            for (auto& m : watchers)
                if (!m->log.joined) return false;
            for (auto& m : actors)
                if (m->log.lines.empty()) return false;  // the watcher's arrival
            return true;
        }));
        for (auto* m : all()) m->log.lines.clear();
    }

    std::unique_ptr<Member> open(NetDevice& account) {
        auto m = std::make_unique<Member>();
        m->client = std::make_unique<net::NetRealtime>(options);
        Member* raw = m.get();
        m->client->addListener(m->log);
        m->client->addEventHandler([raw](const RealtimeEvent& e) {
            raw->log.lines.push_back("ev " + std::to_string(e.code) + " from " + std::to_string(e.sender));
        });
        m->client->connect(RealtimeAuth{account.accountId(), account.token(), account.accountId()}, "ludo-test", "1.4");
        return m;
    }

    std::vector<Member*> all() {
        std::vector<Member*> out;
        for (auto& m : actors) out.push_back(m.get());
        for (auto& m : watchers) out.push_back(m.get());
        return out;
    }

    bool pump(const std::function<bool()>& cond, double seconds = 120) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!cond()) {
            for (auto* m : all())
                if (m->client) m->client->poll();
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }

    // Waits until every watcher has `count` lines, then reports the rooms whose lines differ.
    void expectEveryWatcherSaw(const std::vector<std::string>& expected, const std::string& what) {
        bool complete = pump([&] {
            for (auto& m : watchers)
                if (m->log.lines.size() < expected.size()) return false;
            return true;
        });
        int wrong = 0;
        std::string example;
        for (int i = 0; i < kRooms; ++i) {
            if (watchers[i]->log.lines == expected) continue;
            if (wrong++ == 0) {
                example = "room " + std::to_string(i) + ":";
                for (const auto& line : watchers[i]->log.lines) example += " [" + line + "]";
            }
        }
        EXPECT_TRUE(complete) << what << ": not every watcher heard everything";
        EXPECT_EQ(wrong, 0) << what << ": rooms out of order, e.g. " << example;
        for (auto* m : all()) m->log.lines.clear();
    }

    ServerProcess server{{"--threads", "4", "--max-connections-per-address", "5000"}};
    net::NetOptions options;
    std::vector<std::unique_ptr<Member>> actors;    // actor 1 of room i
    std::vector<std::unique_ptr<Member>> watchers;  // actor 2 of room i
};

TEST_F(RoomOrder, EveryMemberHearsTheRoomInTheOrderItHappened) {
    for (auto& m : actors) {
        m->client->setRoomProperties({{"k", 1}});
        m->client->raiseEvent(7, 1);
        m->client->flush();
    }
    expectEveryWatcherSaw({"prop k", "ev 7 from 1"}, "property then event");

    for (auto& m : actors) {
        m->client->raiseEvent(8, 1);
        m->client->setRoomProperties({{"j", 2}});
        m->client->flush();
    }
    expectEveryWatcherSaw({"ev 8 from 1", "prop j"}, "event then property");

    // Half the actors leave right after their event, the other half are cut off.
    for (int i = 0; i < kRooms; ++i) {
        auto& m = actors[i];
        m->client->raiseEvent(9, i);
        if (i % 2 == 0) {
            m->client->leaveRoom();
            m->client->flush();
        } else {
            m->client->flush();
            m->client.reset();  // the socket closes without a goodbye
        }
    }
    expectEveryWatcherSaw({"ev 9 from 1", "left 1", "master 2"}, "event then departure");
}

// Stopping the server while every room is busy: it exits cleanly (no crash while the rooms'
// deliveries are still queued on its threads) and tells every client.
TEST_F(RoomOrder, StoppingTheServerWithLiveRoomsEndsCleanlyAndTellsEveryone) {
    for (int round = 0; round < 3; ++round) {
        for (auto& m : actors) m->client->raiseEvent(1, round);
        for (auto& m : watchers) m->client->raiseEvent(2, round);
        for (auto* m : all()) m->client->flush();
    }
    EXPECT_EQ(server.stop(), 0) << server.log();
    EXPECT_TRUE(pump([&] {
        for (auto* m : all())
            if (m->log.disconnects.empty()) return false;
        return true;
    })) << "a client was not told";
    int wrongCause = 0;
    for (auto* m : all()) wrongCause += m->log.disconnects.front() == DisconnectCause::ServerDisconnect ? 0 : 1;
    EXPECT_EQ(wrongCause, 0);
}

}  // namespace
}  // namespace ludo::nettest
