// One device over the network against the real server: guest login, the menu, a quick match
// that no person joins, bots, and the game scene.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "config/GameManager.h"
#include "match/GameSceneLayout.h"
#include "online/PlayFabManager.h"
#include "online/QuickMatchRoad.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetChat.h"
#include "platform/net/NetRealtime.h"
#include "tests/support/ServerProcess.h"

namespace ludo {
namespace {

// Frames of virtual time with a short real pause each, so answers from the socket can arrive;
// bounded in real time so a loaded machine slows the test rather than failing it.
bool runFrames(headless::HeadlessDevice& device, const std::function<bool()>& done, double virtualLimit) {
    // Two limits apply. At 30 frames per virtual second, 60 virtual seconds are about 1800 frames,
    // whose pauses add up to only 0.9 real seconds, so the real limit matters only when the frames
    // themselves are slow.
    auto realDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    double until = device.now() + virtualLimit;
    // The condition is asked before the first frame, so one that already holds costs no time.
    while (!done()) {
        if (device.now() > until || std::chrono::steady_clock::now() > realDeadline) return false;
        device.frame();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Walks one guest from login to a running game. Each stage waits for the scene that the next one
// needs, so a failure shows how far the device got.
TEST(NetRoad, AGuestReachesTheGameSceneWithBotsOverTheNetwork) {
    // The server is a separate program; where it has not been built the test is skipped, not
    // failed.
    if (!std::filesystem::exists(nettest::ServerProcess::binary())) GTEST_SKIP() << "ludo-server is not built";
    nettest::ServerProcess server;
    ASSERT_TRUE(server.start());

    headless::HeadlessOptions options;
    options.name = "net-phone";
    options.step = 1.0f / 30;
    headless::HeadlessDevice device(options);
    Device::Scope scope(device);
    net::NetOptions net;
    // The address is known only once the server has started, and the three clients below take
    // their options from here, so it must be set before they are made.
    ASSERT_TRUE(net::setServerAddress(net, server.address()));
    // The network services go in before the login scene loads, so the online manager is at work on
    // them from its first request.
    device.setService<IBackend>(std::make_unique<net::NetBackend>(net));
    device.setService<IRealtime>(std::make_unique<net::NetRealtime>(net));
    device.setService<IChat>(std::make_unique<net::NetChat>(net));
    AvatarPictureTable::current().avatars = {"avatar_0", "avatar_1", "avatar_2"};
    Engine& engine = device.engine();
    registerHeadlessRoadScenes(engine);
    registerGameScene(engine);
    engine.loadScene("LoginSplash");
    device.frame();
    GameManager& gm = GameManager::Instance();
    ASSERT_TRUE(gm.playfabManager);
    ASSERT_TRUE(startGuestLogin());
    // The server's log is printed on failure because the cause may lie in the other process.
    ASSERT_TRUE(runFrames(device, [&] { return engine.activeScene() == "MenuScene"; }, 60)) << server.log();
    EXPECT_FALSE(gm.playfabManager->PlayFabId.empty());
    ASSERT_TRUE(startQuickMatch({MyGameMode::Quick, MyGameType::TwoPlayer, 0}));
    ASSERT_TRUE(runFrames(device, [&] { return engine.activeScene() == "GameScene"; }, 60)) << server.log();
    // A two-seat table has a single opponent, in slot 0. Nobody else is connected to this server,
    // so a bot must sit there.
    EXPECT_EQ(gm.opponentsIDs[0], "_BOT0");
    EXPECT_EQ(gm.botDiceValues.size(), 100u);
    // The player objects may come some frames after the scene becomes active, so they are waited
    // for, not checked at once.
    ASSERT_TRUE(runFrames(device, [&] { return gm.playerObjects.size() == 2; }, 5));
}

// Two devices over the network press Start in the same frame at the same table: they meet in
// one room and play each other, with no bot.
TEST(NetRoad, TwoDevicesPressingStartAtOnceMeetOverTheNetworkWithoutBots) {
    if (!std::filesystem::exists(nettest::ServerProcess::binary())) GTEST_SKIP() << "ludo-server is not built";
    nettest::ServerProcess server;
    ASSERT_TRUE(server.start());
    net::NetOptions net;
    ASSERT_TRUE(net::setServerAddress(net, server.address()));

    // Held by pointer, so adding a device does not move the ones already made.
    std::vector<std::unique_ptr<headless::HeadlessDevice>> devices;
    for (const char* name : {"net-a", "net-b"}) {
        headless::HeadlessOptions options;
        options.name = name;
        options.step = 1.0f / 30;
        // The list's size is 0 and then 1, giving seeds 7 and 8, so that the two devices do not
        // draw the same random sequence.
        options.seed = devices.size() + 7;
        auto device = std::make_unique<headless::HeadlessDevice>(options);
        // Within this loop turn, GameManager::Instance() and the avatar table are those of the new
        // device. Moving the pointer into the list later leaves the device where it is, so the
        // scope still refers to it.
        Device::Scope scope(*device);
        device->setService<IBackend>(std::make_unique<net::NetBackend>(net));
        device->setService<IRealtime>(std::make_unique<net::NetRealtime>(net));
        device->setService<IChat>(std::make_unique<net::NetChat>(net));
        AvatarPictureTable::current().avatars = {"avatar_0", "avatar_1", "avatar_2"};
        registerHeadlessRoadScenes(device->engine());
        registerGameScene(device->engine());
        device->engine().loadScene("LoginSplash");
        device->frame();
        ASSERT_TRUE(GameManager::Instance().playfabManager);
        ASSERT_TRUE(startGuestLogin());
        devices.push_back(std::move(device));
    }
    // Every device one frame per round, each under its own scope.
    auto run = [&](const std::function<bool(headless::HeadlessDevice&)>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            // The whole round is checked before a frame is run, so the wait ends only when the
            // condition holds on all devices in the same round.
            bool all = true;
            for (auto& d : devices) {
                Device::Scope scope(*d);
                if (!done(*d)) all = false;
            }
            if (all) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            for (auto& d : devices) {
                Device::Scope scope(*d);
                d->frame();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    };
    ASSERT_TRUE(run([](headless::HeadlessDevice& d) { return d.engine().activeScene() == "MenuScene"; })) << server.log();
    std::vector<std::string> ids;
    for (auto& d : devices) {
        Device::Scope scope(*d);
        ids.push_back(GameManager::Instance().playfabManager->PlayFabId);
        // No frame runs between the two starts, so neither device gets a head start on the other.
        ASSERT_TRUE(startQuickMatch({MyGameMode::Classic, MyGameType::TwoPlayer, 0}));
    }
    ASSERT_TRUE(run([](headless::HeadlessDevice& d) { return d.engine().activeScene() == "GameScene"; })) << server.log();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        Device::Scope scope(*devices[i]);
        // With two devices, 1 - i is the other one: device 0 must see the id of device 1 and the
        // reverse. A bot in the slot would carry a different id.
        EXPECT_EQ(GameManager::Instance().opponentsIDs[0], ids[1 - i]) << "device " << i;
    }
}

}  // namespace
}  // namespace ludo
