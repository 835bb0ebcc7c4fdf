// Nodes of one deployment (one PostgreSQL, one Redis) as separate ludo-server processes:
// players on different nodes see each other's status and get each other's private messages;
// an account made on one node logs in on another; a node that loses Redis closes its realtime
// and chat connections, refuses new ones, and still serves the backend.
#include <gtest/gtest.h>

#include <thread>

#include "NetDevice.h"
#include "tests/support/DeploymentTest.h"

namespace ludo::nettest {
namespace {

class MultiNode : public DeploymentTest {
protected:
    MultiNode() : DeploymentTest({.nodes = 2}) {}
};

TEST_F(MultiNode, StatusAndPrivateMessagesCrossNodes) {
    NetDevice a(node(0).address());
    NetDevice b(node(1).address());
    ASSERT_TRUE(a.goOnline("ann"));
    ASSERT_TRUE(b.goOnline("bob"));
    std::vector<NetDevice*> all{&a, &b};
    auto sawStatus = [](NetDevice& d, const std::string& user, int status) {
        for (auto& [u, s] : d.rec().statuses)
            if (u == user && s == status) return true;
        return false;
    };
    // Bob follows Ann on another node: told at once or live, he sees her status, then a change.
    ASSERT_TRUE(a.chat().setOnlineStatus(ChatUserStatus::Online));
    ASSERT_TRUE(b.chat().addFriends({a.accountId()}));
    ASSERT_TRUE(pumpUntil(all, [&] { return sawStatus(b, a.accountId(), ChatUserStatus::Online); }, 10));
    ASSERT_TRUE(a.chat().setOnlineStatus(ChatUserStatus::Playing));
    ASSERT_TRUE(pumpUntil(all, [&] { return sawStatus(b, a.accountId(), ChatUserStatus::Playing); }, 10));

    ASSERT_TRUE(a.chat().sendPrivateMessage(b.accountId(), "room;12345678"));
    ASSERT_TRUE(pumpUntil(all, [&] { return !b.rec().privateMessages.empty(); }, 10));
    EXPECT_EQ(b.rec().privateMessages[0], std::make_pair(a.accountId(), std::string("room;12345678")));

    // Ann's node goes away: Bob sees her offline.
    node(0).kill9();
    ASSERT_TRUE(pumpUntil({&b}, [&] { return sawStatus(b, a.accountId(), ChatUserStatus::Offline); }, 10));

    // Her account lives in the shared store: she logs in on the other node as herself.
    NetDevice again(node(1).address());
    ASSERT_TRUE(again.goOnline("ann"));
    EXPECT_EQ(again.accountId(), a.accountId());
}

TEST_F(MultiNode, ANodeWithoutRedisClosesRealtimeAndKeepsTheBackend) {
    NetDevice a(node(0).address());
    ASSERT_TRUE(a.goOnline("ann"));
    deployment_.redis().kill9();
    ASSERT_TRUE(pumpUntil({&a}, [&] { return !a.realtime().isConnected() && !a.chat().isConnected(); }, 15));
    ASSERT_FALSE(a.rec().disconnects.empty());

    // New realtime connections are refused; the backend answers from PostgreSQL.
    NetDevice b(node(0).address());
    bool loggedIn = false;
    std::string token;
    b.backend().loginWithCustomId("bob", true, [&](const LoginResult&) { loggedIn = true; }, nullptr);
    ASSERT_TRUE(pumpUntil({&b}, [&] { return loggedIn; }));
    b.backend().getRealtimeToken("ludo-test", [&](const std::string& t) { token = t; }, nullptr);
    ASSERT_TRUE(pumpUntil({&b}, [&] { return !token.empty(); }));
    b.realtime().connect(RealtimeAuth{b.backend().accountId(), token, b.backend().accountId()}, "ludo-test", "1.4");
    ASSERT_TRUE(pumpUntil({&b}, [&] { return !b.rec().disconnects.empty(); }, 10));
    EXPECT_FALSE(b.realtime().isConnected());
    bool written = false;
    b.backend().updateUserData({{"Coins", "5"}}, UserDataVisibility::Public, [&] { written = true; }, nullptr);
    ASSERT_TRUE(pumpUntil({&b}, [&] { return written; }));
    EXPECT_NE(node(0).log().find("Bus lost"), std::string::npos);

    // Redis is back (empty): the node takes connections again.
    ASSERT_TRUE(deployment_.redis().start()) << deployment_.redis().error();
    // Within a heartbeat or two (one a second) the node has noticed.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    NetDevice c(node(0).address());
    EXPECT_TRUE(c.goOnline("carl"));
    EXPECT_NE(node(0).log().find("Bus reachable again"), std::string::npos) << node(0).log();
}

}  // namespace
}  // namespace ludo::nettest
