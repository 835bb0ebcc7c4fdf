// Devices on the network clients against a real ludo-server on loopback: login, matchmaking,
// ordered relay with stamped senders, departures, master switches, chat and the background
// allowance.
#include <gtest/gtest.h>

#include <csignal>

#include "NetDevice.h"
#include "tests/support/ServerProcess.h"

namespace ludo::nettest {
namespace {

const RoomProperties kMatch{{"m", std::string("QuickTwoPlayer500")}};

RoomOptions matchRoom(int maxPlayers) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.customProperties = kMatch;
    o.customProperties["fp"] = 1;
    o.lobbyProperties = {"m", "v"};
    return o;
}

// Join random, creating the room when there is none, as the game's quick match does.
bool meet(std::vector<NetDevice*> all, NetDevice& d, int maxPlayers) {
    d.rec().lines.clear();
    d.realtime().joinRandomRoom(kMatch, maxPlayers);
    if (!pumpUntil(all, [&] { return d.rec().has("joinedRoom") || d.rec().has("joinRandomFailed"); })) return false;
    if (d.rec().has("joinRandomFailed")) {
        EXPECT_EQ(d.rec().failures.back().code, ErrorCode::NoMatchFound);
        d.realtime().createRoom("", matchRoom(maxPlayers));
        if (!pumpUntil(all, [&] { return d.rec().has("joinedRoom"); })) return false;
        EXPECT_TRUE(d.rec().has("createdRoom"));
    }
    return true;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << "is ludo-server built? " << ServerProcess::binary(); }
    // A vanished device's seat is held only a second here, so its departure comes soon.
    ServerProcess server{{"--reconnect-grace", "1"}};
};

TEST_F(EndToEnd, TwoDevicesMeetRelayInOrderChatAndSeeTheMasterLeave) {
    NetDevice a(server.address()), b(server.address());
    ASSERT_TRUE(a.goOnline("e2e-two-a"));
    ASSERT_TRUE(b.goOnline("e2e-two-b"));
    std::vector<NetDevice*> all{&a, &b};
    EXPECT_EQ(a.realtime().nickName(), a.accountId());

    ASSERT_TRUE(meet(all, a, 2));
    EXPECT_TRUE(a.realtime().isMasterClient());
    ASSERT_TRUE(meet(all, b, 2));
    ASSERT_TRUE(pumpUntil(all, [&] { return a.realtime().currentRoom()->playerCount() == 2; }));
    EXPECT_EQ(a.realtime().currentRoom()->name, b.realtime().currentRoom()->name);
    const int actorA = a.realtime().localActorNumber();
    const int actorB = b.realtime().localActorNumber();
    EXPECT_NE(actorA, actorB);
    ASSERT_NE(b.realtime().currentRoom()->player(actorA), nullptr);
    EXPECT_EQ(b.realtime().currentRoom()->player(actorA)->nickName, a.accountId());
    EXPECT_EQ(std::get<int>(b.realtime().currentRoom()->customProperties.at("fp")), 1);

    // A burst of events arrives complete, in order, stamped with the sender; nobody hears himself.
    for (int i = 0; i < 40; ++i) a.realtime().raiseEvent(50 + i % 3, EventPayload{i});
    b.realtime().raiseEvent(178, EventPayload{std::string("1;") + b.accountId()});
    ASSERT_TRUE(pumpUntil(all, [&] { return b.rec().events.size() == 40 && a.rec().events.size() == 1; }));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(b.rec().events[i].code, 50 + i % 3);
        EXPECT_EQ(b.rec().events[i].sender, actorA);
        EXPECT_EQ(std::get<int>(b.rec().events[i].payload), i);
    }
    EXPECT_EQ(a.rec().events[0].sender, actorB);
    EXPECT_EQ(std::get<std::string>(a.rec().events[0].payload), "1;" + b.accountId());

    // Chat: B follows A and sees A's status; A's private message reaches B and echoes to A.
    ASSERT_TRUE(b.chat().addFriends({a.accountId()}));
    ASSERT_TRUE(a.chat().setOnlineStatus(ChatUserStatus::Online));
    ASSERT_TRUE(pumpUntil(all, [&] {
        for (auto& [user, status] : b.rec().statuses)
            if (user == a.accountId() && status == ChatUserStatus::Online) return true;
        return false;
    }));
    ASSERT_TRUE(a.chat().sendPrivateMessage(b.accountId(), "room;12345678"));
    ASSERT_TRUE(pumpUntil(all, [&] { return !b.rec().privateMessages.empty() && !a.rec().privateMessages.empty(); }));
    EXPECT_EQ(b.rec().privateMessages[0], std::make_pair(a.accountId(), std::string("room;12345678")));
    EXPECT_EQ(a.rec().privateMessages[0].first, a.accountId());

    // The master leaves: it is back on the master connection, B sees it go and takes over.
    a.rec().lines.clear();
    a.realtime().leaveRoom();
    ASSERT_TRUE(pumpUntil(all, [&] {
        return a.rec().has("connected") && b.rec().has("playerLeft " + std::to_string(actorA)) &&
               b.rec().has("master " + std::to_string(actorB));
    }));
    EXPECT_TRUE(a.rec().has("leftRoom"));
    EXPECT_FALSE(a.realtime().isInRoom());
    EXPECT_TRUE(b.realtime().isMasterClient());
    EXPECT_EQ(b.realtime().currentRoom()->playerCount(), 1);
}

TEST_F(EndToEnd, FourDevicesShareOneRoomAndSeeADepartureAndAMasterSwitch) {
    std::vector<std::unique_ptr<NetDevice>> devices;
    std::vector<NetDevice*> all;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(std::make_unique<NetDevice>(server.address()));
        all.push_back(devices.back().get());
        ASSERT_TRUE(devices.back()->goOnline("e2e-four-" + std::to_string(i)));
    }
    for (auto* d : all) ASSERT_TRUE(meet(all, *d, 4));
    ASSERT_TRUE(pumpUntil(all, [&] {
        for (auto* d : all)
            if (d->realtime().currentRoom()->playerCount() != 4) return false;
        return true;
    }));
    for (auto* d : all) EXPECT_EQ(d->realtime().currentRoom()->name, all[0]->realtime().currentRoom()->name);

    // Everyone talks at once; each hears the other three, each sender's events in order.
    constexpr int kEach = 15;
    for (int round = 0; round < kEach; ++round)
        for (auto* d : all) d->realtime().raiseEvent(51, EventPayload{round});
    ASSERT_TRUE(pumpUntil(all, [&] {
        for (auto* d : all)
            if (d->rec().events.size() != 3 * kEach) return false;
        return true;
    }));
    for (auto* d : all) {
        std::map<int, int> next;
        for (const auto& e : d->rec().events) {
            EXPECT_NE(e.sender, d->realtime().localActorNumber());
            EXPECT_EQ(std::get<int>(e.payload), next[e.sender]++) << "out of order from actor " << e.sender;
        }
        EXPECT_EQ(next.size(), 3u);
    }

    // A device vanishes without a goodbye: the others see it leave.
    const int gone = all[2]->realtime().localActorNumber();
    all[2]->dropRealtime();
    std::vector<NetDevice*> rest{all[0], all[1], all[3]};
    ASSERT_TRUE(pumpUntil(rest, [&] {
        for (auto* d : rest)
            if (!d->rec().has("playerLeft " + std::to_string(gone))) return false;
        return true;
    }));

    // The master (the oldest member) leaves: the next oldest becomes master for everyone.
    ASSERT_TRUE(all[0]->realtime().isMasterClient());
    const int next = all[1]->realtime().localActorNumber();
    all[0]->realtime().leaveRoom();
    std::vector<NetDevice*> last{all[1], all[3]};
    ASSERT_TRUE(pumpUntil(rest, [&] {
        for (auto* d : last)
            if (!d->rec().has("master " + std::to_string(next))) return false;
        return true;
    }));
    EXPECT_TRUE(all[1]->realtime().isMasterClient());
    EXPECT_FALSE(all[3]->realtime().isMasterClient());
}

TEST_F(EndToEnd, ATokenForAnotherUserIsRefused) {
    NetDevice a(server.address()), b(server.address());
    ASSERT_TRUE(a.goOnline("e2e-auth-a"));
    ASSERT_TRUE(b.goOnline("e2e-auth-b"));
    // A third client presents A's token under B's name: refused, reported as authentication.
    NetDevice c(server.address());
    c.realtime().connect(RealtimeAuth{b.accountId(), a.token(), b.accountId()}, "ludo-test", "1.4");
    ASSERT_TRUE(pumpUntil({&a, &b, &c}, [&] { return !c.rec().disconnects.empty(); }));
    EXPECT_EQ(c.rec().disconnects[0], DisconnectCause::AuthenticationFailed);
    EXPECT_FALSE(c.realtime().isConnected());
}

TEST_F(EndToEnd, TheBackgroundAllowanceDisconnectsOnlyOnceItRunsOut) {
    double clock = 1000;
    NetDevice d(server.address(), [&] { return clock; });
    ASSERT_TRUE(d.goOnline("e2e-background"));
    d.realtime().setBackgroundTimeout(30);

    // Away for less than the allowance and back: still connected.
    d.realtime().setApplicationPaused(true);
    clock += 20;
    d.poll();
    d.realtime().setApplicationPaused(false);
    ASSERT_FALSE(pumpUntil({&d}, [&] { return !d.rec().disconnects.empty(); }, 0.3));
    EXPECT_TRUE(d.realtime().isConnected());

    // Away for longer: the client lets the connection go and says why.
    d.realtime().setApplicationPaused(true);
    clock += 31;
    ASSERT_TRUE(pumpUntil({&d}, [&] { return !d.rec().disconnects.empty(); }));
    EXPECT_EQ(d.rec().disconnects[0], DisconnectCause::BackgroundTimeout);
    EXPECT_FALSE(d.realtime().isConnected());
}

TEST_F(EndToEnd, StoppingTheServerTellsRoomMembersAndExitsCleanly) {
    NetDevice a(server.address()), b(server.address());
    ASSERT_TRUE(a.goOnline("e2e-stop-a"));
    ASSERT_TRUE(b.goOnline("e2e-stop-b"));
    ASSERT_TRUE(meet({&a, &b}, a, 2));
    ASSERT_TRUE(meet({&a, &b}, b, 2));

    int status = -2;
    std::thread stopper([&] { status = server.stop(); });
    bool told = pumpUntil({&a, &b}, [&] { return !a.rec().disconnects.empty() && !b.rec().disconnects.empty(); });
    stopper.join();
    ASSERT_TRUE(told);
    EXPECT_EQ(a.rec().disconnects[0], DisconnectCause::ServerDisconnect);
    EXPECT_EQ(b.rec().disconnects[0], DisconnectCause::ServerDisconnect);
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace ludo::nettest
