// In-process clients: delivery only on poll, latency in the device's time, order under jitter,
// room and chat flows as a device sees them.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessDevice.h"
#include "platform/inproc/InprocClients.h"

namespace ludo::inproc {
namespace {

// A listener that writes every callback as a line, so a test can check order.
struct Recorder : IRealtimeListener {
    std::vector<std::string> calls;
    DisconnectCause cause{};
    void onConnectedToMaster() override { calls.push_back("master"); }
    void onJoinedLobby() override { calls.push_back("lobby"); }
    void onLeftLobby() override { calls.push_back("left lobby"); }
    void onJoinRandomFailed(const ServiceError&) override { calls.push_back("random failed"); }
    void onCreatedRoom() override { calls.push_back("created"); }
    void onJoinedRoom() override { calls.push_back("joined"); }
    void onJoinRoomFailed(const ServiceError& e) override { calls.push_back("join failed: " + e.message); }
    void onPlayerEnteredRoom(const RealtimePlayer&) override { calls.push_back("entered"); }
    void onPlayerLeftRoom(const RealtimePlayer&) override { calls.push_back("player left"); }
    void onMasterClientSwitched(const RealtimePlayer&) override { calls.push_back("master switched"); }
    void onLeftRoom() override { calls.push_back("left room"); }
    void onDisconnected(DisconnectCause c) override {
        cause = c;
        calls.push_back("disconnected");
    }
    bool has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

// Devices without an engine: one shared time in seconds, moved by the test.
struct World {
    double now = 0;
    Services services{options()};

    ServicesOptions options() {
        ServicesOptions o;
        o.timeSource = [this] { return now; };
        return o;
    }

    struct Device {
        DeviceClients clients;
        Recorder listener;
        std::vector<RealtimeEvent> events;
        std::string account;
        std::string token;
    };
    std::vector<std::unique_ptr<Device>> devices;

    Device& add(double latency, double jitter, std::uint64_t seed) {
        auto d = std::make_unique<Device>();
        d->clients = makeClients(services, ClientOptions{[this] { return now; }, latency, jitter, seed});
        d->clients.realtime->addListener(d->listener);
        Device* raw = d.get();
        d->clients.realtime->addEventHandler([raw](const RealtimeEvent& e) { raw->events.push_back(e); });
        devices.push_back(std::move(d));
        return *raw;
    }

    void frame(double step = 0.01) {
        now += step;
        for (auto& d : devices) {
            d->clients.backend->poll();
            d->clients.realtime->poll();
            d->clients.chat->poll();
        }
    }
    bool runUntil(const std::function<bool()>& done, double limit = 5) {
        for (double t = 0; t < limit; t += 0.01) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // Guest login, token and realtime connection, as the login flow does them.
    void online(Device& d, const std::string& customId) {
        d.clients.backend->loginWithCustomId(customId, true, [&](const LoginResult& r) {
            d.account = r.accountId;
            d.clients.backend->getRealtimeToken("app", [&](const std::string& t) {
                d.token = t;
                d.clients.realtime->connect(RealtimeAuth{d.account, t, d.account}, "app", "1.4");
            }, nullptr);
        }, nullptr);
        ASSERT_TRUE(runUntil([&] { return d.clients.realtime->isConnected(); }));
    }
};

TEST(InprocBackend, AnswersArriveOnlyOnPollAfterTheLatency) {
    World w;
    auto& d = w.add(0.2, 0, 1);
    bool answered = false;
    d.clients.backend->loginWithCustomId("device", true, [&](const LoginResult& r) {
        answered = true;
        EXPECT_TRUE(r.newlyCreated);
    }, nullptr);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(d.clients.backend->isLoggedIn());
    w.frame(0.1);
    EXPECT_FALSE(answered);
    w.frame(0.15);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(d.clients.backend->isLoggedIn());

    ServiceError error;
    d.clients.backend->addFriend(d.clients.backend->accountId(), nullptr, [&](const ServiceError& e) { error = e; });
    w.frame(0.3);
    EXPECT_EQ(error.code, ErrorCode::InvalidFriend);
}

TEST(InprocBackend, RequestsBeforeLoginFail) {
    World w;
    auto& d = w.add(0, 0, 1);
    std::optional<ErrorCode> code;
    d.clients.backend->getUserData("", nullptr, [&](const ServiceError& e) { code = e.code; });
    EXPECT_FALSE(code);
    w.frame();
    EXPECT_EQ(code, ErrorCode::NotAuthenticated);
}

TEST(InprocRealtime, EventsKeepTheirOrderUnderLatencyAndJitter) {
    World w;
    auto& a = w.add(0.08, 0.12, 11);
    auto& b = w.add(0.05, 0.2, 22);
    w.online(a, "a");
    w.online(b, "b");
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", std::string("ClassicTwoPlayer100")}};
    options.lobbyProperties = {"m", "v"};
    a.clients.realtime->createRoom("", options);
    ASSERT_TRUE(w.runUntil([&] { return a.clients.realtime->isInRoom(); }));
    b.clients.realtime->joinRandomRoom({{"m", std::string("ClassicTwoPlayer100")}}, 0);
    ASSERT_TRUE(w.runUntil([&] { return b.clients.realtime->isInRoom() && a.listener.has("entered"); }));
    EXPECT_EQ(a.clients.realtime->currentRoom()->playerCount(), 2);
    EXPECT_TRUE(a.clients.realtime->isMasterClient());
    EXPECT_FALSE(b.clients.realtime->isMasterClient());

    // Sent over many frames, so each event draws its own jitter.
    for (int i = 0; i < 60; ++i) {
        a.clients.realtime->raiseEvent(50, std::to_string(i));
        b.clients.realtime->raiseEvent(51, i);
        w.frame();
    }
    ASSERT_TRUE(w.runUntil([&] { return a.events.size() == 60 && b.events.size() == 60; }));
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(std::get<std::string>(b.events[i].payload), std::to_string(i));
        EXPECT_EQ(b.events[i].sender, a.clients.realtime->localActorNumber());
        EXPECT_EQ(std::get<int>(a.events[i].payload), i);
        EXPECT_EQ(a.events[i].sender, b.clients.realtime->localActorNumber());
    }
}

TEST(InprocRealtime, LatencyDelaysEventsInTheDevicesTime) {
    World w;
    auto& a = w.add(0, 0, 1);
    auto& b = w.add(0.5, 0, 2);
    w.online(a, "a");
    w.online(b, "b");
    a.clients.realtime->createRoom("room", {});
    w.runUntil([&] { return a.clients.realtime->isInRoom(); });
    b.clients.realtime->joinRoom("room");
    ASSERT_TRUE(w.runUntil([&] { return b.clients.realtime->isInRoom(); }));
    a.clients.realtime->raiseEvent(172, 0);
    w.frame(0.4);
    EXPECT_TRUE(b.events.empty());
    w.frame(0.2);
    ASSERT_EQ(b.events.size(), 1u);
}

TEST(InprocRealtime, LeavingReturnsToTheMasterConnectionAndTheOthersSeeIt) {
    World w;
    auto& a = w.add(0.02, 0.02, 1);
    auto& b = w.add(0.02, 0.02, 2);
    w.online(a, "a");
    w.online(b, "b");
    a.clients.realtime->joinLobby();
    ASSERT_TRUE(w.runUntil([&] { return a.clients.realtime->isInLobby(); }));
    a.clients.realtime->createRoom("room", {});
    ASSERT_TRUE(w.runUntil([&] { return a.clients.realtime->isInRoom(); }));
    EXPECT_FALSE(a.clients.realtime->isInLobby());
    b.clients.realtime->joinRoom("room");
    ASSERT_TRUE(w.runUntil([&] { return a.listener.has("entered"); }));

    a.listener.calls.clear();
    a.clients.realtime->leaveRoom();
    ASSERT_TRUE(w.runUntil([&] { return a.listener.has("master") && b.listener.has("master switched"); }));
    EXPECT_EQ(a.listener.calls, (std::vector<std::string>{"left room", "master"}));
    EXPECT_FALSE(a.clients.realtime->isInRoom());
    EXPECT_TRUE(b.listener.has("player left"));
    EXPECT_TRUE(b.clients.realtime->isMasterClient());
    EXPECT_EQ(b.clients.realtime->currentRoom()->playerCount(), 1);

    a.clients.realtime->joinLobby();
    ASSERT_TRUE(w.runUntil([&] { return a.clients.realtime->isInLobby(); }));

    std::string error;
    a.clients.realtime->joinRoom("nowhere");
    ASSERT_TRUE(w.runUntil([&] { return a.listener.has("join failed: Game does not exist"); }));
}

TEST(InprocRealtime, PrivateRoomIsFoundByNameButNotListed) {
    World w;
    auto& owner = w.add(0, 0, 1);
    auto& seeker = w.add(0, 0, 2);
    w.online(owner, "owner");
    w.online(seeker, "seeker");
    seeker.clients.realtime->joinLobby();
    RoomOptions options;
    options.maxPlayers = 4;
    options.customProperties = {{"pc", 500}};
    options.lobbyProperties = {"pc"};
    owner.clients.realtime->createRoom("04050607", options);
    ASSERT_TRUE(w.runUntil([&] { return owner.clients.realtime->isInRoom() && seeker.clients.realtime->isInLobby(); }));
    EXPECT_TRUE(seeker.clients.realtime->roomList().empty());

    std::optional<int> fee;
    seeker.clients.realtime->findRoom("04050607", [&](const RoomInfo& r) { fee = std::get<int>(r.customProperties.at("pc")); },
                                      nullptr);
    EXPECT_FALSE(fee);  // only on poll
    ASSERT_TRUE(w.runUntil([&] { return fee.has_value(); }));
    EXPECT_EQ(*fee, 500);
}

TEST(InprocRealtime, PausedLongerThanTheAllowanceDropsTheConnection) {
    World w;
    auto& a = w.add(0, 0, 1);
    auto& b = w.add(0, 0, 2);
    w.online(a, "a");
    w.online(b, "b");
    a.clients.realtime->createRoom("room", {});
    w.runUntil([&] { return a.clients.realtime->isInRoom(); });
    b.clients.realtime->joinRoom("room");
    ASSERT_TRUE(w.runUntil([&] { return a.listener.has("entered"); }));

    a.clients.realtime->setBackgroundTimeout(0.2);
    a.clients.realtime->setApplicationPaused(true);
    w.frame(0.1);
    a.clients.realtime->setApplicationPaused(false);
    w.frame(0.3);
    EXPECT_TRUE(a.clients.realtime->isConnected());  // back in time

    a.clients.realtime->setApplicationPaused(true);
    ASSERT_TRUE(w.runUntil([&] { return a.listener.has("disconnected"); }, 1));
    EXPECT_EQ(a.listener.cause, DisconnectCause::BackgroundTimeout);
    EXPECT_FALSE(a.clients.realtime->isConnected());
    ASSERT_TRUE(w.runUntil([&] { return b.listener.has("player left"); }));
}

TEST(InprocRealtime, ListenerRemovedByAnotherCallbackIsNotCalled) {
    World w;
    auto& a = w.add(0, 0, 1);
    w.online(a, "a");
    struct Remover : IRealtimeListener {
        IRealtime* realtime = nullptr;
        IRealtimeListener* victim = nullptr;
        void onJoinedRoom() override { realtime->removeListener(*victim); }
    };
    auto victim = std::make_unique<Recorder>();
    Remover remover;
    remover.realtime = a.clients.realtime.get();
    remover.victim = victim.get();
    a.clients.realtime->addListener(remover);
    a.clients.realtime->addListener(*victim);
    a.clients.realtime->createRoom("", {});
    ASSERT_TRUE(w.runUntil([&] { return a.clients.realtime->isInRoom(); }));
    EXPECT_TRUE(victim->has("created"));
    EXPECT_FALSE(victim->has("joined"));
    a.clients.realtime->removeListener(remover);
}

TEST(InprocRealtime, RefusedTokenEndsInDisconnected) {
    World w;
    auto& a = w.add(0, 0, 1);
    w.online(a, "a");
    auto& b = w.add(0, 0, 2);
    b.clients.realtime->connect(RealtimeAuth{"SOMEONEELSE", a.token, "SOMEONEELSE"}, "app", "1.4");
    ASSERT_TRUE(w.runUntil([&] { return b.listener.has("disconnected"); }));
    EXPECT_EQ(b.listener.cause, DisconnectCause::AuthenticationFailed);
    EXPECT_FALSE(b.listener.has("master"));
}

struct ChatRecorder : IChatListener {
    bool connected = false;
    std::vector<std::pair<std::string, int>> statuses;
    std::vector<std::pair<std::string, std::string>> messages;
    void onConnected() override { connected = true; }
    void onStatusUpdate(const std::string& user, int status, bool, const std::string&) override {
        statuses.emplace_back(user, status);
    }
    void onPrivateMessage(const std::string& sender, const std::string& message, const std::string&) override {
        messages.emplace_back(sender, message);
    }
};

TEST(InprocChat, InvitationAndPresenceBetweenTwoDevices) {
    World w;
    auto& a = w.add(0.03, 0.03, 1);
    auto& b = w.add(0.03, 0.03, 2);
    w.online(a, "a");
    w.online(b, "b");
    ChatRecorder ca, cb;
    a.clients.chat->addListener(ca);
    b.clients.chat->addListener(cb);
    a.clients.chat->connect(ChatAuth{a.account, a.account, a.token}, "chat-app", "1.4");
    b.clients.chat->connect(ChatAuth{b.account, b.account, b.token}, "chat-app", "1.4");
    ASSERT_TRUE(w.runUntil([&] { return ca.connected && cb.connected; }));
    b.clients.chat->setOnlineStatus(ChatUserStatus::Online);
    a.clients.chat->addFriends({b.account});
    ASSERT_TRUE(w.runUntil([&] { return !ca.statuses.empty(); }));
    EXPECT_EQ(ca.statuses.back(), std::make_pair(b.account, ChatUserStatus::Online));

    a.clients.chat->sendPrivateMessage(b.account, "INVITE_TO_PLAY_PRIVATE;Ann;100;12345678");
    ASSERT_TRUE(w.runUntil([&] { return !cb.messages.empty() && !ca.messages.empty(); }));
    EXPECT_EQ(cb.messages[0].first, a.account);
    EXPECT_EQ(ca.messages[0].first, a.account);  // the echo

    b.clients.chat->disconnect();
    ASSERT_TRUE(w.runUntil([&] { return ca.statuses.back().second == ChatUserStatus::Offline; }));
}

TEST(InprocClients, InstalledOnADeviceTheyArePolledEachFrame) {
    Services services;
    headless::HeadlessDevice device;
    ClientOptions options;
    options.latency = 0.25;  // counted in the device's engine time
    install(device, services, options);
    auto& backend = device.require<IBackend>();
    bool answered = false;
    backend.loginWithCustomId("device", true, [&](const LoginResult&) { answered = true; }, nullptr);
    device.advance(0.2);
    EXPECT_FALSE(answered);
    device.advance(0.1);
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace ludo::inproc
