// A network drop between one device and ludo-server, through a proxy that cuts the line: a
// short cut is bridged (the seat is held, the missed entries arrive in order, nothing lost
// either way, no departure), a long one ends in the usual departure at the same point of the
// game on every other device.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "NetDevice.h"
#include "app/sim/CutProxy.h"
#include "tests/support/ServerProcess.h"

namespace ludo::nettest {
namespace {

using sim::CutProxy;

constexpr int kMoves = 30;

// A turn game over the room's events, small enough to read: the seats move in turn, each move
// numbered by the moves made so far, a departed seat is skipped from then on. Each device's
// record of the game (its moves and departures in the order it applied them) is its board.
struct Player {
    NetDevice* device = nullptr;
    std::vector<int> seats;  // actor numbers in turn order

    std::vector<std::string> record() const {
        std::vector<std::string> out;
        for (const auto& l : device->rec().lines)
            if (l.rfind("ev ", 0) == 0 || l.rfind("playerLeft", 0) == 0) out.push_back(l);
        return out;
    }
    int moves() const {
        int n = 0;
        for (const auto& l : record()) n += l.rfind("ev ", 0) == 0 ? 1 : 0;
        return n;
    }
    // Whose turn it is after what this device applied.
    int toMove() const {
        std::vector<int> left = seats;
        std::size_t next = 0;
        for (const auto& l : record()) {
            if (l.rfind("playerLeft ", 0) == 0) {
                const int actor = std::stoi(l.substr(11));
                auto it = std::find(left.begin(), left.end(), actor);
                if (it == left.end()) continue;
                const auto at = static_cast<std::size_t>(it - left.begin());
                left.erase(it);
                if (at < next) --next;
                if (!left.empty()) next %= left.size();
            } else {
                next = (next + 1) % left.size();
            }
        }
        return left.empty() ? -1 : left[next];
    }
    // Makes this device's move when its turn has come here; true when it moved.
    bool play() {
        auto& rt = device->realtime();
        if (!rt.isInRoom() || moves() >= kMoves || toMove() != rt.localActorNumber()) return false;
        const std::string value = "m" + std::to_string(moves());
        rt.raiseEvent(1, value);
        device->rec().lines.push_back("ev 1 from " + std::to_string(rt.localActorNumber()) + ": " + value);
        return true;
    }
};

class NetworkDrop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << "is ludo-server built? " << ServerProcess::binary();
        proxy = std::make_unique<CutProxy>(server.port());
        cut = std::make_unique<NetDevice>(server.address(), nullptr, proxy->address());
        b = std::make_unique<NetDevice>(server.address());
        c = std::make_unique<NetDevice>(server.address());
        ASSERT_TRUE(cut->goOnline("drop-a") && b->goOnline("drop-b") && c->goOnline("drop-c"));
        RoomOptions o;
        o.maxPlayers = 3;
        cut->realtime().createRoom("drop-table", o);
        ASSERT_TRUE(pumpUntil(all(), [&] { return cut->realtime().isInRoom(); }));
        b->realtime().joinRoom("drop-table");
        ASSERT_TRUE(pumpUntil(all(), [&] { return b->realtime().isInRoom(); }));
        c->realtime().joinRoom("drop-table");
        ASSERT_TRUE(pumpUntil(all(), [&] { return c->realtime().isInRoom() && cut->realtime().currentRoom()->playerCount() == 3 &&
                                                  b->realtime().currentRoom()->playerCount() == 3; }));
        for (NetDevice* d : all()) players.push_back(Player{d, {1, 2, 3}});
    }

    std::vector<NetDevice*> all() { return {cut.get(), b.get(), c.get()}; }

    // Plays on every device for a while of real time (or until cond holds).
    bool playFor(double seconds, const std::function<bool()>& cond = [] { return false; }) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            for (auto& p : players) p.play();
            for (NetDevice* d : all()) d->poll();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return cond();
    }

    // Plays until the device that will be cut has just raised its own move, then cuts: the
    // move may or may not have reached the service.
    void cutRightAfterOwnMove(int atMoves) {
        ASSERT_TRUE(playFor(30, [&] { return players[0].moves() >= atMoves; }));
        while (!players[0].play()) {
            for (NetDevice* d : all()) d->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (NetDevice* d : all()) d->poll();
        proxy->cut();
    }

    ServerProcess server;
    std::unique_ptr<CutProxy> proxy;
    std::unique_ptr<NetDevice> cut, b, c;
    std::vector<Player> players;
};

TEST_F(NetworkDrop, AFiveSecondCutEndsWithTheSameBoardEverywhereAndNoDeparture) {
    cutRightAfterOwnMove(9);
    playFor(5);
    EXPECT_TRUE(cut->realtime().isReconnecting());
    EXPECT_TRUE(b->rec().has("playerReconnecting 1"));
    proxy->restore();
    ASSERT_TRUE(playFor(60, [&] {
        return std::all_of(players.begin(), players.end(), [](const Player& p) { return p.moves() >= kMoves; });
    })) << "moves " << players[0].moves() << " " << players[1].moves() << " " << players[2].moves();

    EXPECT_EQ(players[0].record(), players[1].record());
    EXPECT_EQ(players[1].record(), players[2].record());
    for (NetDevice* d : all()) {
        EXPECT_TRUE(d->rec().starting("playerLeft").empty());
        EXPECT_TRUE(d->rec().disconnects.empty());
    }
    EXPECT_TRUE(cut->rec().has("reconnecting"));
    EXPECT_TRUE(cut->rec().has("reconnected"));
    EXPECT_TRUE(c->rec().has("playerBack 1"));
}

TEST_F(NetworkDrop, AThirtySecondCutEndsInTheDepartureAtTheSamePointEverywhere) {
    cutRightAfterOwnMove(9);
    // Past the service's grace (20 s) and the client's patience (25 s): the connection-lost
    // road for the cut device, the usual departure for the others.
    ASSERT_TRUE(playFor(40, [&] { return !cut->rec().disconnects.empty(); }));
    EXPECT_EQ(cut->rec().disconnects.back(), DisconnectCause::ConnectionLost);
    EXPECT_FALSE(cut->realtime().isInRoom());
    proxy->restore();
    ASSERT_TRUE(playFor(60, [&] { return players[1].moves() >= kMoves && players[2].moves() >= kMoves; }));
    EXPECT_EQ(players[1].record(), players[2].record());
    const auto record = players[1].record();
    EXPECT_EQ(std::count(record.begin(), record.end(), "playerLeft 1"), 1);
    EXPECT_TRUE(b->rec().has("playerReconnecting 1"));
    EXPECT_FALSE(b->rec().has("playerBack 1"));
}

}  // namespace
}  // namespace ludo::nettest
