// In-process clients: delivery only on poll, latency in the device's time, order under jitter,
// room and chat flows as a device sees them.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessDevice.h"
#include "platform/inproc/InprocClients.h"
#include "tests/support/ServiceRecorder.h"

namespace ludo::inproc {
namespace {

using testsupport::ServiceRecorder;

// Devices without an engine: one shared time in seconds, moved by the test.
struct World {
    // Declared before services, because the time source handed to services reads it and members
    // are initialised in declaration order.
    double now = 0;
    Services services{options()};

    // The lambda captures this, so a World must stay where it was built; a copy or move would
    // leave the time source reading the old object.
    ServicesOptions options() {
        ServicesOptions o;
        o.timeSource = [this] { return now; };
        return o;
    }

    struct Device {
        DeviceClients clients;
        ServiceRecorder listener;
        std::string account;
        std::string token;
    };
    // Held by pointer so that the references returned by add() stay valid when the vector grows.
    // Being declared after services, the devices are also destroyed before it.
    std::vector<std::unique_ptr<Device>> devices;

    Device& add(double latency, double jitter, std::uint64_t seed) {
        auto d = std::make_unique<Device>();
        d->clients = makeClients(services, ClientOptions{[this] { return now; }, latency, jitter, seed});
        d->listener.attach(*d->clients.realtime);
        devices.push_back(std::move(d));
        return *devices.back();
    }

    // Time moves before the polls, so whatever falls due at the new time can be delivered in the
    // same frame.
    void frame(double step = 0.01) {
        now += step;
        for (auto& d : devices) {
            d->clients.backend->poll();
            d->clients.realtime->poll();
            d->clients.chat->poll();
        }
    }
    // The condition is tested before each frame, so one that already holds costs no time. The
    // default limit of 5 seconds in steps of 0.01 gives about 500 frames, and the last return
    // covers the final one.
    bool runUntil(const std::function<bool()>& done, double limit = 5) {
        for (double t = 0; t < limit; t += 0.01) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // Guest login, token and realtime connection, as the login flow does them.
    void online(Device& d, const std::string& customId) {
        // Each step starts from the previous answer: the token is requested in the login callback
        // and the connection opened in the token callback. With no failure handlers, a refused
        // step shows only as the timeout below. That assertion returns from online() alone, so the
        // calling test carries on.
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
    // At 0.1 s the answer is still under way; the next frame brings the time to 0.25 s, past the
    // 0.2 s latency. The logged-in state changes with the answer, not with the call.
    w.frame(0.1);
    EXPECT_FALSE(answered);
    w.frame(0.15);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(d.clients.backend->isLoggedIn());

    ServiceError error;
    // The account tries to befriend itself. The refusal takes the same latency as a success, hence
    // the 0.3 s frame.
    d.clients.backend->addFriend(d.clients.backend->accountId(), nullptr, [&](const ServiceError& e) { error = e; });
    w.frame(0.3);
    EXPECT_EQ(error.code, ErrorCode::InvalidFriend);
}

TEST(InprocBackend, RequestsBeforeLoginFail) {
    World w;
    auto& d = w.add(0, 0, 1);
    std::optional<ErrorCode> code;
    // Even with zero latency the failure is not reported from inside the call; it takes one poll.
    d.clients.backend->getUserData("", nullptr, [&](const ServiceError& e) { code = e.code; });
    EXPECT_FALSE(code);
    w.frame();
    EXPECT_EQ(code, ErrorCode::NotAuthenticated);
}

TEST(InprocRealtime, EventsKeepTheirOrderUnderLatencyAndJitter) {
    World w;
    // The jitter of 0.12 and 0.2 s is many times the 0.01 s between sends, so delays applied to
    // each event independently would let later events overtake earlier ones.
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
    // Both sides are awaited, since b can be in the room before a has heard of it.
    ASSERT_TRUE(w.runUntil([&] { return b.clients.realtime->isInRoom() && a.listener.has("playerEntered 2"); }));
    EXPECT_EQ(a.clients.realtime->currentRoom()->playerCount(), 2);
    EXPECT_TRUE(a.clients.realtime->isMasterClient());
    EXPECT_FALSE(b.clients.realtime->isMasterClient());

    // Sent over many frames, so each event draws its own jitter.
    for (int i = 0; i < 60; ++i) {
        // One direction carries texts and the other integers, so both payload kinds are checked
        // for order, value and sender.
        a.clients.realtime->raiseEvent(50, std::to_string(i));
        b.clients.realtime->raiseEvent(51, i);
        w.frame();
    }
    ASSERT_TRUE(w.runUntil([&] { return a.listener.events.size() == 60 && b.listener.events.size() == 60; }));
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(std::get<std::string>(b.listener.events[i].payload), std::to_string(i));
        EXPECT_EQ(b.listener.events[i].sender, a.clients.realtime->localActorNumber());
        EXPECT_EQ(std::get<int>(a.listener.events[i].payload), i);
        EXPECT_EQ(a.listener.events[i].sender, b.clients.realtime->localActorNumber());
    }
}

TEST(InprocRealtime, LatencyDelaysEventsInTheDevicesTime) {
    World w;
    auto& a = w.add(0, 0, 1);
    // Only b has latency, so the wait measured below is the receiver's: nothing after 0.4 s, one
    // event after 0.6 s.
    auto& b = w.add(0.5, 0, 2);
    w.online(a, "a");
    w.online(b, "b");
    a.clients.realtime->createRoom("room", {});
    w.runUntil([&] { return a.clients.realtime->isInRoom(); });
    b.clients.realtime->joinRoom("room");
    ASSERT_TRUE(w.runUntil([&] { return b.clients.realtime->isInRoom(); }));
    a.clients.realtime->raiseEvent(172, 0);
    w.frame(0.4);
    EXPECT_TRUE(b.listener.events.empty());
    w.frame(0.2);
    ASSERT_EQ(b.listener.events.size(), 1u);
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
    // The test never calls poll itself, so the answer can come only through the device's own
    // frames: not at 0.2 s, but by 0.3 s, past the 0.25 s latency.
    device.advance(0.2);
    EXPECT_FALSE(answered);
    device.advance(0.1);
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace ludo::inproc
