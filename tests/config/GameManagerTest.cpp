// The shared record: its values on first use, what a reset touches, and one record per device.
#include "config/GameManager.h"

#include <gtest/gtest.h>

#include "platform/engine/Device.h"

namespace ludo {
namespace {

// Exercises the record that GameManager::Instance() hands out while a Device::Scope is open. Most
// cases build a device from these options, open a scope on it and then work on the record; the
// preference case asks the device directly and needs no scope. Devices are locals of their test,
// and the record belongs to the device, so values set in one test do not reach the next.
DeviceOptions memoryDevice(const char* name) {
    DeviceOptions o;
    o.name = name;
    o.persistPreferences = false;
    o.seed = 1;
    return o;
}

TEST(GameManager, FirstAccessHoldsTheCreatedValues) {
    Device device(memoryDevice("a"));
    // Declared after the device, so it is destroyed first and does not outlive the device it
    // refers to.
    Device::Scope scope(device);
    auto& gm = GameManager::Instance();
    EXPECT_EQ(gm.requiredPlayers, 4);
    EXPECT_FLOAT_EQ(gm.playerTime, 20.0f);
    EXPECT_EQ(gm.payoutCoins, 15000000);
    EXPECT_EQ(gm.readyPlayersCount, 1);
    EXPECT_EQ(gm.type, MyGameType::TwoPlayer);
    EXPECT_EQ(gm.mode, MyGameMode::Classic);
    EXPECT_EQ(gm.GameScene, "SoccerScene");
    for (const auto* list : {&gm.opponentsIDs, &gm.opponentsNames, &gm.opponentsAvatars}) {
        ASSERT_EQ(list->size(), 3u);
        for (const auto& slot : *list) EXPECT_TRUE(slot.empty());
    }
    EXPECT_TRUE(gm.botDiceValues.empty());
    EXPECT_TRUE(gm.botDelays.empty());
    EXPECT_FALSE(gm.myPlayerData.hasData());
    EXPECT_FALSE(gm.miniGame);
    EXPECT_EQ(&gm, &GameManager::Instance());
}

TEST(GameManager, ResetRenewsOnlyItsFields) {
    Device device(memoryDevice("a"));
    Device::Scope scope(device);
    auto& gm = GameManager::Instance();
    // The fourth entry makes this list longer than the three slots of a new record, so the reset
    // is checked on length as well as content.
    gm.opponentsIDs = {"p1", "_BOT1", "p3", "extra"};
    gm.opponentsNames = {"n1", "n2", "n3"};
    gm.opponentsAvatars = {"a1", "a2", "a3"};
    gm.gameSceneStarted = true;
    gm.readyPlayersCount = 4;
    gm.currentPlayersCount = 3;
    gm.offlineMode = true;
    gm.mode = MyGameMode::Master;
    gm.type = MyGameType::FourPlayer;
    gm.payoutCoins = 500;
    gm.botDiceValues = {6, 1};
    gm.botDelays = {1.5f};
    gm.roomOwner = true;

    gm.resetAllData();

    EXPECT_EQ(gm.opponentsIDs, GameManager::emptySlots());
    EXPECT_EQ(gm.opponentsNames, GameManager::emptySlots());
    EXPECT_EQ(gm.opponentsAvatars, GameManager::emptySlots());
    EXPECT_FALSE(gm.gameSceneStarted);
    // The count goes back to its created value of 1, not to 0.
    EXPECT_EQ(gm.readyPlayersCount, 1);
    EXPECT_EQ(gm.currentPlayersCount, 0);
    EXPECT_FALSE(gm.offlineMode);
    // From here on the values must survive the reset, so code that starts another match has to set
    // them itself.
    EXPECT_EQ(gm.mode, MyGameMode::Master);
    EXPECT_EQ(gm.type, MyGameType::FourPlayer);
    EXPECT_EQ(gm.payoutCoins, 500);
    EXPECT_EQ(gm.botDiceValues, (std::vector<int>{6, 1}));
    EXPECT_EQ(gm.botDelays, (std::vector<float>{1.5f}));
    EXPECT_TRUE(gm.roomOwner);
}

TEST(GameManager, EachDeviceHasItsOwnRecord) {
    Device a(memoryDevice("a")), b(memoryDevice("b"));
    {
        // The inner block closes this scope before the one for b opens.
        Device::Scope s(a);
        GameManager::Instance().payoutCoins = 100;
    }
    Device::Scope s(b);
    EXPECT_EQ(GameManager::Instance().payoutCoins, 15000000);
}

TEST(GameManager, AbsentSwitchReadsAsOn) {
    Device device(memoryDevice("a"));
    // Nothing has written this key, and an absent key reads as 0.
    EXPECT_EQ(device.preferences().getInt("EnableVibrations"), 0);
}

}  // namespace
}  // namespace ludo
