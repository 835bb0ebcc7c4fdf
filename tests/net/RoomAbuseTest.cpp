// What one room member can make the realtime service do to the others: change a room that is
// not his, make the lobby a flood, or make the server hold what he never reads. Each test
// starts its own server.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <thread>

#include "NetDevice.h"
#include "RawClients.h"
#include "tests/support/ServerProcess.h"

namespace ludo::nettest {
namespace {

using Json = nlohmann::json;

// A raw realtime connection of a freshly logged-in player.
struct Member {
    std::unique_ptr<NetDevice> device;
    std::unique_ptr<RawWs> ws;

    Member(ServerProcess& server, const std::string& customId) {
        device = std::make_unique<NetDevice>(server.address());
        EXPECT_TRUE(device->goOnline(customId));
        ws = std::make_unique<RawWs>(server.port(), "/v1/realtime");
        send({{"t", "hello"}, {"v", 1}, {"userName", device->accountId()}, {"userId", device->accountId()}, {"token", device->token()},
              {"appId", "ludo-test"}, {"gameVersion", "1.4"}});
        EXPECT_TRUE(ws->readUntil("\"connected\""));
    }
    void send(const Json& message) { EXPECT_TRUE(ws->sendText(message.dump())); }
};

Json createMessage(const std::string& name, Json props, Json lobbyProps) {
    return Json{{"t", "create"},
                {"name", name},
                {"options", {{"max", 4}, {"open", true}, {"visible", true}, {"props", props}, {"lobbyProps", lobbyProps}}}};
}

TEST(RoomChanges, OnlyTheMasterClientChangesPropertiesAndFlags) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    Member master(server, "room-master");
    Member other(server, "room-other");
    master.send(createMessage("", {{"m", "ClassicTwoPlayer100"}, {"bt", "1;2"}}, {"m", "v"}));
    ASSERT_TRUE(master.ws->readUntil("\"joined\""));
    other.send({{"t", "joinRandom"}, {"expect", {{"m", "ClassicTwoPlayer100"}}}});
    ASSERT_TRUE(other.ws->readUntil("\"joined\""));
    ASSERT_TRUE(master.ws->readUntil("\"playerEntered\""));

    // A member who is not the master is refused, whatever he tries to change...
    for (const Json& change : {Json{{"t", "setProps"}, {"props", {{"bt", "6;0"}}}}, Json{{"t", "setOpen"}, {"value", false}},
                               Json{{"t", "setVisible"}, {"value", false}}}) {
        SCOPED_TRACE(change.dump());
        other.send(change);
        EXPECT_TRUE(other.ws->readUntil("\"NotMasterClient\""));
    }
    // ...and nothing changed: the master's own change is the next thing anyone hears of.
    master.send({{"t", "setOpen"}, {"value", false}});
    auto seen = other.ws->read(5);
    ASSERT_TRUE(seen);
    EXPECT_NE(seen->find("\"flags\""), std::string::npos) << *seen;
    EXPECT_NE(seen->find("\"open\":false"), std::string::npos) << *seen;
    EXPECT_NE(seen->find("\"visible\":true"), std::string::npos) << *seen;

    // When the master leaves, the new master may change the room.
    master.send({{"t", "leave"}});
    ASSERT_TRUE(other.ws->readUntil("\"masterSwitched\""));
    other.send({{"t", "setProps"}, {"props", {{"bt", "6;0"}}}});
    EXPECT_TRUE(other.ws->readUntil("\"propsChanged\""));
}

TEST(Lobby, LobbyVisiblePropertiesAreBoundedAndListsCoalesced) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    Member creator(server, "lobby-creator");
    Member watcher(server, "lobby-watcher");
    // Too many lobby-visible names, or too many bytes in them, are refused.
    creator.send(createMessage("", {{"m", "x"}}, {"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(creator.ws->readUntil("\"createFailed\""));
    creator.send(createMessage("", {{"m", std::string(4000, 'm')}}, {"m"}));
    EXPECT_TRUE(creator.ws->readUntil("\"createFailed\""));

    watcher.send({{"t", "joinLobby"}});
    ASSERT_TRUE(watcher.ws->readUntil("\"roomList\""));
    creator.send(createMessage("", {{"m", "QuickFourPlayer500"}, {"n", 0}}, {"m", "n"}));
    ASSERT_TRUE(creator.ws->readUntil("\"joined\""));
    // Sixty changes of a listed room as fast as the creator may send them.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 60; ++i) creator.send({{"t", "setProps"}, {"props", {{"n", i}}}});
    // The watcher gets a few lists, not one per change, and the last one is up to date.
    int lists = 0;
    bool upToDate = false;
    while (!upToDate) {
        auto m = watcher.ws->read(5);
        if (!m) break;
        if (m->find("\"roomList\"") == std::string::npos) continue;
        ++lists;
        upToDate = m->find("\"n\":60") != std::string::npos;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(upToDate);
    EXPECT_LE(lists, 3 + static_cast<int>(seconds * 5)) << "in " << seconds << " s";
}

TEST(SlowReader, AMemberWhoNeverReadsIsDroppedOnceTheBytesHeldForHimPassTheBound) {
    // Events as fast as a client can send them, a room member that reads nothing: what the
    // server holds for him is bounded in bytes, not only in messages, and then he is dropped.
    ServerProcess server({"--requests-per-second", "100000", "--request-burst", "100000"});
    ASSERT_TRUE(server.start());
    Member sender(server, "fast-sender");
    Member sleeper(server, "never-reads");
    sender.send(createMessage("", {{"m", "slow"}}, {"m"}));
    ASSERT_TRUE(sender.ws->readUntil("\"joined\""));
    sleeper.send({{"t", "joinRandom"}, {"expect", {{"m", "slow"}}}});
    ASSERT_TRUE(sleeper.ws->readUntil("\"joined\""));
    ASSERT_TRUE(sender.ws->readUntil("\"playerEntered\""));
    // 3000 events of 4 KiB: 12 MiB, below the message bound, far above the byte bound and what
    // the sockets between hold.
    const Json event{{"t", "ev"}, {"c", 60}, {"p", std::string(4000, 'x')}};
    const std::string text = event.dump();
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(sender.ws->sendText(text));
    EXPECT_TRUE(sender.ws->readUntil("\"playerLeft\"", 20));
    EXPECT_NE(server.log().find("Dropping slow WebSocket reader"), std::string::npos);
}

}  // namespace
}  // namespace ludo::nettest
