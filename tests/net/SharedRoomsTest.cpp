// Rooms shared by three ludo-server nodes on one PostgreSQL and one Redis: players logged in on
// different nodes meet by quick match and by a private room's code, every member hears the
// room in one order whatever node he is on, and when a node is killed its players' seats are
// freed on the others, with the usual departure notices in the same order for everyone, and
// the match goes on.
#include <gtest/gtest.h>

#include <chrono>

#include "NetDevice.h"
#include "tests/support/DeploymentTest.h"

namespace ludo::nettest {
namespace {

using Clock = std::chrono::steady_clock;

class SharedRooms : public DeploymentTest {
protected:
    SharedRooms() : DeploymentTest({.nodes = 3}) {}

    // A player logged in on node n.
    NetDevice& player(const std::string& name, int n) {
        devices_.push_back(std::make_unique<NetDevice>(node(n).address()));
        EXPECT_TRUE(devices_.back()->goOnline(name)) << name;
        return *devices_.back();
    }

    static void quickMatch(NetDevice& d, const std::string& key, int seats) {
        RoomOptions options;
        options.maxPlayers = seats;
        options.customProperties = {{"m", key}};
        options.lobbyProperties = {"m", "v"};
        d.realtime().joinRandomOrCreateRoom({{"m", key}}, 0, options);
    }

    static int playersIn(NetDevice& d) {
        const auto* room = d.realtime().currentRoom();
        return room == nullptr ? 0 : room->playerCount();
    }

    std::vector<NetDevice*> all() {
        std::vector<NetDevice*> out;
        for (auto& d : devices_) out.push_back(d.get());
        return out;
    }

    std::vector<std::unique_ptr<NetDevice>> devices_;
};

// What one member heard from the others: "sender:code" in arrival order.
std::vector<std::string> heard(NetDevice& d, int except) {
    std::vector<std::string> out;
    for (const auto& e : d.rec().events)
        if (e.sender != except) out.push_back(std::to_string(e.sender) + ":" + std::to_string(e.code));
    return out;
}

TEST_F(SharedRooms, QuickMatchSeatsPlayersOfDifferentNodesInOneRoomWithOneOrder) {
    for (int seats : {2, 4}) {
        SCOPED_TRACE(std::to_string(seats) + " seats");
        devices_.clear();
        const std::string key = "Classic" + std::to_string(seats);
        std::vector<NetDevice*> table;
        for (int i = 0; i < seats; ++i) table.push_back(&player("p" + std::to_string(seats) + "-" + std::to_string(i), i % 3));
        for (auto* d : table) {
            quickMatch(*d, key, seats);
            ASSERT_TRUE(pumpUntil(all(), [&] { return d->realtime().isInRoom(); }, 20)) << "not seated";
        }
        ASSERT_TRUE(pumpUntil(all(), [&] {
            for (auto* d : table)
                if (playersIn(*d) != seats) return false;
            return true;
        }, 20));
        for (auto* d : table) EXPECT_EQ(d->realtime().currentRoom()->name, table[0]->realtime().currentRoom()->name);
        EXPECT_TRUE(table[0]->rec().has("createdRoom"));
        for (std::size_t i = 1; i < table.size(); ++i) EXPECT_FALSE(table[i]->rec().has("createdRoom"));

        // Everyone talks at once; any two members agree on the order of what the others said.
        for (auto* d : table) d->rec().events.clear();
        constexpr int kEach = 30;
        for (int round = 0; round < kEach; ++round) {
            for (auto* d : table) d->realtime().raiseEvent(1 + round, d->realtime().localActorNumber());
            for (auto* d : table) d->realtime().flush();
        }
        const auto expected = static_cast<std::size_t>(kEach * (seats - 1));
        ASSERT_TRUE(pumpUntil(all(), [&] {
            for (auto* d : table)
                if (d->rec().events.size() < expected) return false;
            return true;
        }, 30));
        for (auto* a : table) {
            EXPECT_EQ(a->rec().events.size(), expected);
            for (auto* b : table) {
                if (a == b) continue;
                const int actorA = a->realtime().localActorNumber();
                const int actorB = b->realtime().localActorNumber();
                auto seenByA = heard(*a, actorB);
                auto seenByB = heard(*b, actorA);
                EXPECT_EQ(seenByA, seenByB) << "actors " << actorA << " and " << actorB << " disagree";
            }
        }
        for (auto* d : table) d->realtime().leaveRoom();
        ASSERT_TRUE(pumpUntil(all(), [&] {
            for (auto* d : table)
                if (d->realtime().isInRoom()) return false;
            return true;
        }, 20));
    }
}

TEST_F(SharedRooms, PrivateRoomIsFoundAndJoinedByItsCodeFromAnotherNode) {
    NetDevice& host = player("host", 0);
    NetDevice& guest = player("guest", 1);
    NetDevice& late = player("late", 2);
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", "Private"}};
    host.realtime().createRoom("K3Y-2024", options);
    ASSERT_TRUE(pumpUntil(all(), [&] { return host.realtime().isInRoom(); }, 20));

    // Found by its exact name only; the quick match never draws it.
    std::optional<RoomInfo> found;
    std::optional<ServiceError> missing;
    guest.realtime().findRoom("K3Y-2024", [&](const RoomInfo& r) { found = r; }, nullptr);
    late.realtime().findRoom("K3Y-2025", nullptr, [&](const ServiceError& e) { missing = e; });
    ASSERT_TRUE(pumpUntil(all(), [&] { return found && missing; }, 20));
    EXPECT_EQ(found->playerCount, 1);
    EXPECT_EQ(missing->code, ErrorCode::RoomNotFound);
    quickMatch(late, "Private", 2);
    ASSERT_TRUE(pumpUntil(all(), [&] { return late.realtime().isInRoom(); }, 20));
    EXPECT_NE(late.realtime().currentRoom()->name, "K3Y-2024");

    guest.realtime().joinRoom("K3Y-2024");
    ASSERT_TRUE(pumpUntil(all(), [&] { return playersIn(host) == 2 && playersIn(guest) == 2; }, 20));
    EXPECT_TRUE(host.rec().has("playerEntered 2"));
    guest.realtime().raiseEvent(5, std::string("hello"));
    guest.realtime().flush();
    ASSERT_TRUE(pumpUntil(all(), [&] { return !host.rec().events.empty(); }, 20));
    EXPECT_EQ(host.rec().events.back().sender, 2);

    // A third player on yet another node finds it full.
    late.realtime().leaveRoom();
    ASSERT_TRUE(pumpUntil(all(), [&] { return !late.realtime().isInRoom(); }, 20));
    late.realtime().joinRoom("K3Y-2024");
    ASSERT_TRUE(pumpUntil(all(), [&] { return !late.rec().starting("joinFailed").empty(); }, 20));
    EXPECT_EQ(late.rec().failures.back().code, ErrorCode::RoomFull);
}

TEST_F(SharedRooms, ARoomTheServiceNamedIsDrawnByARandomJoinOnAnotherNode) {
    NetDevice& host = player("opener", 0);
    NetDevice& joiner = player("joiner", 1);
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", "Open2"}, {"x", 1}};
    options.lobbyProperties = {"m"};
    host.realtime().createRoom("", options);
    ASSERT_TRUE(pumpUntil(all(), [&] { return host.realtime().isInRoom(); }, 20));
    joiner.realtime().joinRandomRoom({{"m", "Open2"}}, 2);
    ASSERT_TRUE(pumpUntil(all(), [&] { return playersIn(host) == 2 && playersIn(joiner) == 2; }, 20));
    EXPECT_EQ(joiner.realtime().currentRoom()->name, host.realtime().currentRoom()->name);
    // Full now: the next random join finds nothing.
    NetDevice& third = player("third", 2);
    third.realtime().joinRandomRoom({{"m", "Open2"}}, 2);
    ASSERT_TRUE(pumpUntil(all(), [&] { return !third.rec().starting("joinRandomFailed").empty(); }, 20));
    EXPECT_EQ(third.rec().failures.back().code, ErrorCode::NoMatchFound);
}

TEST_F(SharedRooms, AKilledNodesSeatsAreFreedOnTheOthersInOneOrderAndTheMatchGoesOn) {
    // The master sits on the node that dies, with one more player there.
    NetDevice& doomedMaster = player("dm", 2);
    NetDevice& doomed = player("dd", 2);
    NetDevice& a = player("a", 0);
    NetDevice& b = player("b", 1);
    for (auto* d : {&doomedMaster, &doomed, &a, &b}) {
        quickMatch(*d, "Classic4", 4);
        ASSERT_TRUE(pumpUntil(all(), [&] { return d->realtime().isInRoom(); }, 20));
    }
    ASSERT_TRUE(pumpUntil(all(), [&] { return playersIn(a) == 4 && playersIn(b) == 4; }, 20));
    a.rec().lines.clear();
    b.rec().lines.clear();

    const auto killed = Clock::now();
    node(2).kill9();
    devices_[0]->realtime().disconnect();
    devices_[1]->realtime().disconnect();
    std::vector<NetDevice*> alive{&a, &b};
    ASSERT_TRUE(pumpUntil(alive, [&] { return playersIn(a) == 2 && playersIn(b) == 2; }, 15));
    const auto freed = std::chrono::duration<double>(Clock::now() - killed).count();
    EXPECT_LT(freed, 10.0);
    // The new master's notice follows the departures in the stream: wait for it on both.
    ASSERT_TRUE(pumpUntil(alive, [&] { return a.rec().has("master 3") && b.rec().has("master 3"); }, 10))
        << "the oldest remaining member takes over";
    // The same departures and the same new master for both, in the same order.
    EXPECT_EQ(a.rec().lines, b.rec().lines);
    EXPECT_EQ(a.rec().starting("playerLeft").size(), 2u);
    EXPECT_TRUE(a.rec().has("master 3")) << "the oldest remaining member takes over";

    // The match goes on between the two nodes left.
    a.realtime().raiseEvent(9, 1);
    a.realtime().flush();
    ASSERT_TRUE(pumpUntil(alive, [&] { return !b.rec().events.empty(); }, 10));
    EXPECT_EQ(b.rec().events.back().code, 9);
}

TEST_F(SharedRooms, AGameGivenSeveralAddressesPlaysThroughTheFirstNodeThatAnswers) {
    node(0).kill9();
    // The first address is a dead node: login, realtime and chat go to the next one.
    devices_.push_back(std::make_unique<NetDevice>(node(0).address() + "," + node(1).address()));
    NetDevice& roaming = *devices_.back();
    ASSERT_TRUE(roaming.goOnline("roaming"));
    NetDevice& other = player("other", 2);
    quickMatch(roaming, "Classic2", 2);
    ASSERT_TRUE(pumpUntil(all(), [&] { return roaming.realtime().isInRoom(); }, 20));
    quickMatch(other, "Classic2", 2);
    ASSERT_TRUE(pumpUntil(all(), [&] { return playersIn(roaming) == 2 && playersIn(other) == 2; }, 20));
}

}  // namespace
}  // namespace ludo::nettest
