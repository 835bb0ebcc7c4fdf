// The contract of the realtime and chat clients, run word for word on both transports: the
// in-process clients on the in-process services, and the network clients against a running
// ludo-server. Both share one client state machine; these scenarios make sure that what a game
// sees (callbacks, their order, the room as the client holds it) is the same on either.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/inproc/InprocClients.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetChat.h"
#include "platform/net/NetRealtime.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServiceRecorder.h"

namespace ludo::nettest {
namespace {

using testsupport::ServiceRecorder;

// One player's clients and what they report. Members are destroyed in reverse order, so the
// recorder goes before the clients that hold it as a listener; Contract::TearDown unhooks it first
// for that reason.
struct Device {
    std::unique_ptr<IBackend> backend;
    std::unique_ptr<IRealtime> realtime;
    std::unique_ptr<IChat> chat;
    ServiceRecorder rec;
    std::string account;
    std::string token;
};

// The test parameter picks the transport, and gtest builds a new fixture per test, so each test
// starts its own server or its own in-process services. Scenarios can therefore reuse the room
// name "room" and the login "a" without meeting each other.
class Contract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (net()) {
            server.emplace();
            // A fatal failure in SetUp makes gtest skip the test body, so no scenario runs against
            // a server that did not start.
            ASSERT_TRUE(server->start()) << "is ludo-server built? " << ServerProcess::binary();
        } else {
            inproc::ServicesOptions o;
            // The services read the same clock as the clients. It stands still except where
            // until() or a test adds to it.
            o.timeSource = [this] { return now; };
            services.emplace(o);
        }
    }

    bool net() const { return GetParam() == "net"; }

    // Builds a device for the current transport, hooks up its recorder and keeps it for polling.
    // The reference stays valid when later calls grow the vector, because the vector holds
    // pointers and the Device itself does not move.
    Device& add() {
        auto d = std::make_unique<Device>();
        if (net()) {
            net::NetOptions o;
            net::setServerAddress(o, server->address());
            o.timeSource = [this] { return now; };
            d->backend = std::make_unique<net::NetBackend>(o);
            d->realtime = std::make_unique<net::NetRealtime>(o);
            d->chat = std::make_unique<net::NetChat>(o);
        } else {
            auto c = inproc::makeClients(*services, inproc::ClientOptions{[this] { return now; }, 0, 0, 1});
            d->backend = std::move(c.backend);
            d->realtime = std::move(c.realtime);
            d->chat = std::move(c.chat);
        }
        d->rec.attach(*d->realtime);
        d->chat->addListener(d->rec);
        devices.push_back(std::move(d));
        return *devices.back();
    }

    // The tests let devices go with their recorders still registered, so the listeners come off
    // here, while both sides are still alive.
    void TearDown() override {
        for (auto& d : devices) {
            d->realtime->removeListener(d->rec);
            d->chat->removeListener(d->rec);
        }
    }

    // Virtual time moves 10 ms per round; the network side also waits for the wall clock.
    bool until(const std::function<bool()>& cond, double seconds = 30) {
        // The limit is wall-clock time on both transports, while `now` advances by rounds. In
        // process there is no sleep between rounds, so virtual time can run far ahead of real
        // time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first poll: one that already holds returns at once,
        // with no callback delivered and `now` unchanged.
        while (!cond()) {
            now += 0.01;
            // Every device is polled, not just the one waited for, since an answer for one often
            // depends on another's progress and the callbacks are seen through polling.
            for (auto& d : devices) {
                d->backend->poll();
                d->realtime->poll();
                d->chat->poll();
            }
            // The devices were polled since the condition was last tested, so it gets one more
            // look before the wait counts as failed.
            if (std::chrono::steady_clock::now() > deadline) return cond();
            if (net()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Guest login, token, realtime and chat connections, as the login flow does them.
    void online(Device& d, const std::string& customId) {
        // An empty account string means "not answered yet". No error callback is passed, so a
        // refused login shows up as until() running out of time; the token request below works the
        // same way.
        d.backend->loginWithCustomId(customId, true, [&](const LoginResult& r) { d.account = r.accountId; }, nullptr);
        ASSERT_TRUE(until([&] { return !d.account.empty(); }));
        d.backend->getRealtimeToken("ludo-test", [&](const std::string& t) { d.token = t; }, nullptr);
        ASSERT_TRUE(until([&] { return !d.token.empty(); }));
        // Realtime and chat are two connections with no order between them: connect one after
        // the other so that what the recorder sees does not depend on which answers first.
        d.realtime->connect(RealtimeAuth{d.account, d.token, d.account}, "ludo-test", "1.4");
        ASSERT_TRUE(until([&] { return d.realtime->isConnected(); }));
        d.chat->connect(ChatAuth{d.account, d.account, d.token}, "ludo-chat", "1.4");
        ASSERT_TRUE(until([&] { return d.chat->isConnected(); }));
    }

    // a made room "room", b joined it; both recorders cleared.
    void twoInARoom(Device& a, Device& b) {
        online(a, "a");
        online(b, "b");
        a.realtime->createRoom("room", {});
        // Waiting here ensures the room exists before b asks for it by name, and makes a actor 1
        // and b actor 2, the numbers the scenarios expect.
        ASSERT_TRUE(until([&] { return a.realtime->isInRoom(); }));
        b.realtime->joinRoom("room");
        ASSERT_TRUE(until([&] { return b.realtime->isInRoom() && a.rec.has("playerEntered 2"); }));
        a.rec.lines.clear();
        b.rec.lines.clear();
    }

    // Virtual time in seconds, read by the time sources through `this`. The members below are
    // destroyed in reverse order: devices first, then the services or server they talk to, and
    // this clock last.
    double now = 0;
    std::optional<ServerProcess> server;
    std::optional<inproc::Services> services;
    std::vector<std::unique_ptr<Device>> devices;
};

TEST_P(Contract, RoomLifeFromTheLobbyToLeavingAsEveryMemberSeesIt) {
    auto& a = add();
    auto& b = add();
    online(a, "a");
    online(b, "b");
    a.realtime->joinLobby();
    ASSERT_TRUE(until([&] { return a.realtime->isInLobby(); }));
    a.realtime->createRoom("room", {});
    ASSERT_TRUE(until([&] { return a.realtime->isInRoom(); }));
    EXPECT_FALSE(a.realtime->isInLobby());
    b.realtime->joinRoom("room");
    ASSERT_TRUE(until([&] { return a.rec.has("playerEntered 2"); }));
    // The recorder was not cleared after login, so the list starts with the two connections in the
    // order online() makes them. Creating a room from the lobby reports leftLobby before
    // createdRoom, and the creator hears joinedRoom as well.
    EXPECT_EQ(a.rec.lines, (std::vector<std::string>{"connected", "chat connected", "joinedLobby", "roomList 0",
                                                      "leftLobby", "createdRoom", "joinedRoom", "playerEntered 2"}));
    EXPECT_EQ(b.realtime->currentRoom()->playerCount(), 2);
    EXPECT_EQ(b.realtime->localActorNumber(), 2);
    EXPECT_TRUE(a.realtime->isMasterClient());
    EXPECT_FALSE(b.realtime->isMasterClient());

    a.rec.lines.clear();
    b.rec.lines.clear();
    a.realtime->leaveRoom();
    // Leaving a room leads back to the master connection, which is reported as a second
    // "connected". The clear above matters: without it the one from login would satisfy this wait
    // at once.
    ASSERT_TRUE(until([&] { return a.rec.has("connected") && b.rec.has("master 2"); }));
    EXPECT_EQ(a.rec.lines, (std::vector<std::string>{"leftRoom", "connected"}));
    EXPECT_EQ(b.rec.lines, (std::vector<std::string>{"playerLeft 1", "master 2"}));
    EXPECT_FALSE(a.realtime->isInRoom());
    // Outside a room the local actor number is -1.
    EXPECT_EQ(a.realtime->localActorNumber(), -1);
    EXPECT_TRUE(b.realtime->isMasterClient());
    EXPECT_EQ(b.realtime->currentRoom()->playerCount(), 1);

    a.realtime->joinRoom("nowhere");
    ASSERT_TRUE(until([&] { return a.rec.has("joinFailed"); }));
    EXPECT_EQ(a.rec.failures.back().code, ErrorCode::RoomNotFound);
    EXPECT_EQ(a.rec.failures.back().message, "Game does not exist");
    // b still sits in "room", which was created without an "m" property, so a room exists but the
    // filter does not match it.
    a.realtime->joinRandomRoom({{"m", std::string("nothing like it")}}, 0);
    ASSERT_TRUE(until([&] { return a.rec.has("joinRandomFailed"); }));
    EXPECT_EQ(a.rec.failures.back().code, ErrorCode::NoMatchFound);
}

// The quick match's one request: the first client gets a create's callbacks, the next a join's
// into that room; neither hears a failed random join.
TEST_P(Contract, JoinRandomOrCreateGivesACreateThenAJoin) {
    auto& a = add();
    auto& b = add();
    online(a, "a");
    online(b, "b");
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", std::string("QuickTwoPlayer100")}, {"fp", 1}};
    options.lobbyProperties = {"m", "v"};
    const RoomProperties key{{"m", std::string("QuickTwoPlayer100")}};
    a.rec.lines.clear();
    b.rec.lines.clear();
    a.realtime->joinRandomOrCreateRoom(key, 0, options);
    // a must be in its room before b asks, otherwise b's request could come first and the roles of
    // creator and joiner would swap.
    ASSERT_TRUE(until([&] { return a.realtime->isInRoom(); }));
    auto other = options;
    // The two requests differ only in "fp", so the value read from the room tells whose options
    // made it: 1 is a's, 0 would be b's.
    other.customProperties["fp"] = 0;
    b.realtime->joinRandomOrCreateRoom(key, 0, other);
    ASSERT_TRUE(until([&] { return b.realtime->isInRoom() && a.rec.has("playerEntered 2"); }));
    EXPECT_EQ(a.rec.lines, (std::vector<std::string>{"createdRoom", "joinedRoom", "playerEntered 2"}));
    EXPECT_EQ(b.rec.lines, (std::vector<std::string>{"joinedRoom"}));
    EXPECT_EQ(b.realtime->currentRoom()->name, a.realtime->currentRoom()->name);
    EXPECT_EQ(std::get<int>(b.realtime->currentRoom()->customProperties.at("fp")), 1);  // the creator's
    EXPECT_EQ(b.realtime->currentRoom()->playerCount(), 2);

    // A refusal is a failed create; the client stays where it was.
    b.rec.lines.clear();
    b.realtime->joinRandomOrCreateRoom(key, 0, options);
    ASSERT_TRUE(until([&] { return b.rec.has("createFailed"); }));
    // The room is also full, with 2 of 2 players, but the code reported is the one for already
    // being in a room.
    EXPECT_EQ(b.rec.failures.back().code, ErrorCode::AlreadyInRoom);
    EXPECT_EQ(b.realtime->currentRoom()->name, a.realtime->currentRoom()->name);
}

// Events, property changes and flag changes from one client are interleaved on purpose: they must
// reach the other member in the order they were made, not merely in order within each kind.
TEST_P(Contract, EventsPropertiesAndFlagsArriveInOneOrderWithTheSenderStamped) {
    auto& a = add();
    auto& b = add();
    twoInARoom(a, b);
    a.realtime->raiseEvent(50, std::string("3;1"));
    a.realtime->setRoomProperties({{"fp", 2}});
    a.realtime->raiseEvent(172, 1);
    a.realtime->setRoomOpen(false);
    a.realtime->raiseEvent(174, std::monostate{});
    a.realtime->setRoomVisible(false);
    // Hiding the room is the last thing a sends, so once b sees it the earlier changes have
    // arrived too. The flag changes add no line to the recorder, which is why they are checked on
    // the room itself.
    ASSERT_TRUE(until([&] { return b.rec.events.size() == 3 && !b.realtime->currentRoom()->isVisible; }));
    b.realtime->raiseEvent(51, 9);  // only now: the service would order a concurrent one either way
    ASSERT_TRUE(until([&] { return !a.rec.events.empty(); }));
    EXPECT_EQ(b.rec.lines, (std::vector<std::string>{"ev 50 from 1: 3;1", "props fp=2", "ev 172 from 1: 1",
                                                      "ev 174 from 1: -"}));
    // A property change comes back to the client that made it, unlike an event.
    EXPECT_EQ(a.rec.lines, (std::vector<std::string>{"props fp=2", "ev 51 from 2: 9"}));  // not its own events
    for (Device* d : {&a, &b}) {
        const auto* room = d->realtime->currentRoom();
        EXPECT_EQ(std::get<int>(room->customProperties.at("fp")), 2);
        EXPECT_FALSE(room->isOpen);
        EXPECT_FALSE(room->isVisible);
    }
    a.realtime->raiseEvent(256, 0);  // out of range: refused by the service, nobody hears it
    // This event is a marker. b already has three events, so if 256 had been relayed it would be
    // the fourth and the last code would not be 52.
    a.realtime->raiseEvent(52, 0);
    ASSERT_TRUE(until([&] { return b.rec.events.size() == 4; }));
    EXPECT_EQ(b.rec.events.back().code, 52);
}

TEST_P(Contract, PrivateRoomIsFoundByNameButNotListed) {
    auto& owner = add();
    auto& seeker = add();
    online(owner, "owner");
    online(seeker, "seeker");
    seeker.realtime->joinLobby();
    RoomOptions options;
    options.maxPlayers = 4;
    options.customProperties = {{"pc", 500}};
    options.lobbyProperties = {"pc"};
    owner.realtime->createRoom("04050607", options);
    ASSERT_TRUE(until([&] { return owner.realtime->isInRoom() && seeker.realtime->isInLobby(); }));
    EXPECT_TRUE(seeker.realtime->roomList().empty());

    std::optional<int> fee;
    std::optional<ErrorCode> missing;
    // The seeker never joins: the 500 set by the owner reaches it through the room info, where
    // "pc" is one of the lobby properties.
    seeker.realtime->findRoom("04050607", [&](const RoomInfo& r) { fee = std::get<int>(r.customProperties.at("pc")); },
                              nullptr);
    // One character short of the real name, so a lookup that accepted a prefix would fail here.
    seeker.realtime->findRoom("0405060", nullptr, [&](const ServiceError& e) { missing = e.code; });
    EXPECT_FALSE(fee);  // only on poll
    ASSERT_TRUE(until([&] { return fee.has_value() && missing.has_value(); }));
    EXPECT_EQ(*fee, 500);
    EXPECT_EQ(*missing, ErrorCode::RoomNotFound);
}

TEST_P(Contract, PausedLongerThanTheAllowanceDropsTheConnection) {
    auto& a = add();
    auto& b = add();
    twoInARoom(a, b);
    a.realtime->setBackgroundTimeout(0.2);
    a.realtime->setApplicationPaused(true);
    // Moves the clock by hand to half the 0.2 s allowance, with no polling in between.
    now += 0.1;
    a.realtime->setApplicationPaused(false);
    ASSERT_TRUE(until([&] { return b.realtime->isInRoom(); }));
    EXPECT_TRUE(a.realtime->isConnected());  // back in time

    a.realtime->setApplicationPaused(true);
    // The paused client is still polled, and each round adds 0.01 s, so about twenty rounds use up
    // the 0.2 s. The drop then has to show on both sides: a disconnect for a, a departure for b.
    ASSERT_TRUE(until([&] { return a.rec.has("disconnected") && b.rec.has("playerLeft 1"); }));
    EXPECT_EQ(a.rec.disconnects.back(), DisconnectCause::BackgroundTimeout);
    EXPECT_FALSE(a.realtime->isConnected());
    EXPECT_FALSE(a.realtime->isInRoom());
}

TEST_P(Contract, RefusedTokenEndsInDisconnectedWithoutAMasterConnection) {
    auto& a = add();
    online(a, "a");
    auto& b = add();
    // The token is genuine but was issued to a's account. b never logs in, so the mismatch between
    // user and token is what gets refused.
    b.realtime->connect(RealtimeAuth{"SOMEONEELSE", a.token, "SOMEONEELSE"}, "ludo-test", "1.4");
    ASSERT_TRUE(until([&] { return b.rec.has("disconnected"); }));
    EXPECT_EQ(b.rec.disconnects.back(), DisconnectCause::AuthenticationFailed);
    EXPECT_FALSE(b.rec.has("connected"));
}

TEST_P(Contract, ListenerRemovedByAnotherCallbackIsNotCalledAgain) {
    auto& a = add();
    online(a, "a");
    // Takes another listener off the client from inside a callback, while the client is still
    // delivering that same callback.
    struct Remover : IRealtimeListener {
        IRealtime* realtime = nullptr;
        IRealtimeListener* victim = nullptr;
        void onCreatedRoom() override { realtime->removeListener(*victim); }
    };
    ServiceRecorder victim;
    Remover remover;
    remover.realtime = a.realtime.get();
    remover.victim = &victim;
    // The order of registration is the point: remover hears onCreatedRoom before victim does.
    // Victim must then miss that callback and the joinedRoom after it, leaving its list empty.
    a.realtime->addListener(remover);
    a.realtime->addListener(victim);
    a.realtime->createRoom("", {});
    ASSERT_TRUE(until([&] { return a.realtime->isInRoom(); }));
    EXPECT_TRUE(victim.lines.empty());
    // remover is a local and the client outlives it, so it has to be taken off before the test
    // returns. victim is already off.
    a.realtime->removeListener(remover);
}

TEST_P(Contract, InvitationAndPresenceBetweenTwoPlayers) {
    auto& a = add();
    auto& b = add();
    online(a, "a");
    online(b, "b");
    b.chat->setOnlineStatus(ChatUserStatus::Online);
    // Friends are followed by account id, and b's status was set before a began to follow it.
    a.chat->addFriends({b.account});
    ASSERT_TRUE(until([&] { return !a.rec.statuses.empty(); }));
    EXPECT_EQ(a.rec.statuses.back(), std::make_pair(b.account, ChatUserStatus::Online));

    a.chat->sendPrivateMessage(b.account, "INVITE_TO_PLAY_PRIVATE;Ann;100;12345678");
    ASSERT_TRUE(until([&] { return !b.rec.privateMessages.empty() && !a.rec.privateMessages.empty(); }));
    EXPECT_EQ(b.rec.privateMessages[0], std::make_pair(a.account, std::string("INVITE_TO_PLAY_PRIVATE;Ann;100;12345678")));
    // The first half of each pair is the sender, so a's own copy carries a's account and not the
    // recipient's.
    EXPECT_EQ(a.rec.privateMessages[0].first, a.account);  // the echo

    b.chat->disconnect();
    ASSERT_TRUE(until([&] { return b.rec.has("chat disconnected") && a.rec.statuses.back().second == ChatUserStatus::Offline; }));
    EXPECT_EQ(b.chat->state(), ChatState::Disconnected);
    // Sending without a connection is refused through the return value at once, with no polling
    // needed.
    EXPECT_FALSE(b.chat->sendPrivateMessage(a.account, "gone"));
}

// The parameter is also the test's name suffix, so it must be unique and made of characters gtest
// allows in names. net() compares it with "net"; any other value would run in process.
INSTANTIATE_TEST_SUITE_P(BothTransports, Contract, ::testing::Values("inproc", "net"),
                         [](const auto& instance) { return instance.param; });

}  // namespace
}  // namespace ludo::nettest
