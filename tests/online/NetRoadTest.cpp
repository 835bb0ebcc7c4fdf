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
#include "tests/net/ServerProcess.h"

namespace ludo {
namespace {

// Frames of virtual time with a short real pause each, so answers from the socket can arrive;
// bounded in real time so a loaded machine slows the test rather than failing it.
bool runFrames(headless::HeadlessDevice& device, const std::function<bool()>& done, double virtualLimit) {
    auto realDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    double until = device.now() + virtualLimit;
    while (!done()) {
        if (device.now() > until || std::chrono::steady_clock::now() > realDeadline) return false;
        device.frame();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

TEST(NetRoad, AGuestReachesTheGameSceneWithBotsOverTheNetwork) {
    if (!std::filesystem::exists(nettest::ServerProcess::binary())) GTEST_SKIP() << "ludo-server is not built";
    nettest::ServerProcess server;
    ASSERT_TRUE(server.start());

    headless::HeadlessOptions options;
    options.name = "net-phone";
    options.step = 1.0f / 30;
    headless::HeadlessDevice device(options);
    Device::Scope scope(device);
    net::NetOptions net;
    ASSERT_TRUE(net::setServerAddress(net, server.address()));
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
    ASSERT_TRUE(runFrames(device, [&] { return engine.activeScene() == "MenuScene"; }, 60)) << server.log();
    EXPECT_FALSE(gm.playfabManager->PlayFabId.empty());
    ASSERT_TRUE(startQuickMatch({MyGameMode::Quick, MyGameType::TwoPlayer, 0}));
    ASSERT_TRUE(runFrames(device, [&] { return engine.activeScene() == "GameScene"; }, 60)) << server.log();
    EXPECT_EQ(gm.opponentsIDs[0], "_BOT0");
    EXPECT_EQ(gm.botDiceValues.size(), 100u);
    ASSERT_TRUE(runFrames(device, [&] { return gm.playerObjects.size() == 2; }, 5));
}

}  // namespace
}  // namespace ludo
