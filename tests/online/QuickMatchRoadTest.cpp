// The road of a match on the in-process services: devices log in, look for a table, meet or get
// bots, and reach the game scene; private rooms by code, invitations over chat.
#include <gtest/gtest.h>

#include <algorithm>

#include "match/GameSceneLayout.h"
#include "match/PlayerAvatarController.h"
#include "online/ControlAvatars.h"
#include "online/QuickMatchRoad.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"
#include "tests/online/OnlineWorld.h"

namespace ludo {
namespace {

using testing::OnlineDevice;
using testing::OnlineWorld;

// Bots are told from people by "_BOT" anywhere in the id, such as "_BOT0". An empty list, or one
// whose slots are still blank, counts as having no bot, so a "no bot" check says little until the
// opponents are seated.
bool hasBot(const std::vector<std::string>& ids) {
    return std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return id.find("_BOT") != std::string::npos; });
}

// Starts a search as one device. startQuickMatch takes no device argument, so the scope makes d
// the current one for the call and gives the old one back on return. A failed ASSERT here ends
// only this helper: the test is marked failed but runs on.
void quickMatch(OnlineDevice& d, MyGameMode mode, MyGameType type, int fee) {
    auto s = d.scope();
    ASSERT_TRUE(startQuickMatch({mode, type, fee}));
}

// googletest builds a new fixture for each test, so every test gets its own world with no devices,
// rooms or accounts from the one before.
struct RoadTest : ::testing::Test {
    OnlineWorld world;
};

// Follows one match between two people from the search to the game scene, then takes the master
// away to see that the device left behind doesn't start filling the room with bots.
TEST_F(RoadTest, TwoDevicesAtTheSameTableMeetAndStartTogether) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    // The capture isn't tied to a device: contains() tells that a line was logged, not by whom.
    LogCapture cap;
    quickMatch(a, MyGameMode::Quick, MyGameType::TwoPlayer, 100);
    // A second's head start lets a's room exist before b looks, which fixes the roles: a creates
    // and b joins. The back button checks below rest on that.
    world.advance(1.0);
    // Mode, table size and fee must all equal a's, or the two would not be put at the same table.
    quickMatch(b, MyGameMode::Quick, MyGameType::TwoPlayer, 100);
    // Both screens count the table as full once the opponent's record has arrived.
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 2 && b.gm().currentPlayersCount == 2; }, 3));
    // The joiner loses its back button, the creator keeps it.
    EXPECT_TRUE(a.gm().backButtonMatchPlayers->activeSelf());
    EXPECT_FALSE(b.gm().backButtonMatchPlayers->activeSelf());
    // The master waits 3 seconds before the scene loads.
    world.advance(2.5);
    EXPECT_EQ(a.scene(), "MenuScene");
    // With the 2.5 s already spent, this allows 4 s in all for the 3 s wait and the scene change.
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene" && b.scene() == "GameScene"; }, 1.5));
    EXPECT_EQ(a.gm().opponentsIDs[0], b.manager()->PlayFabId);
    EXPECT_EQ(b.gm().opponentsIDs[0], a.manager()->PlayFabId);
    EXPECT_FALSE(hasBot(a.gm().opponentsIDs) || hasBot(b.gm().opponentsIDs));
    EXPECT_TRUE(cap.contains("Received event: 174"));
    // Both read the creator's schedule and first player.
    EXPECT_EQ(a.gm().botDiceValues, b.gm().botDiceValues);
    // Two empty schedules would be equal too, so the size is checked as well.
    EXPECT_EQ(a.gm().botDiceValues.size(), 100u);
    EXPECT_EQ(a.gm().firstPlayerInGame, b.gm().firstPlayerInGame);
    // At a table for two the first player is seat 0 or 1. Which of them is left open; only
    // agreement between the devices is required.
    EXPECT_TRUE(a.gm().firstPlayerInGame == 0 || a.gm().firstPlayerInGame == 1);

    // The master leaves during the match: the new master arms no bot timer.
    cap.clear();
    {
        auto s = a.scope();
        a.device->require<IRealtime>().leaveRoom();
    }
    // The handover has to be seen first. Without it the two checks below could pass merely because
    // b had not yet become master.
    ASSERT_TRUE(world.runUntil([&] { return cap.contains("Im new master client"); }, 3));
    // Ten seconds is twice the 5 s after which a waiting master closes the room for bots, so a
    // timer armed by mistake would have shown itself in the log.
    world.advance(10.0);
    EXPECT_FALSE(cap.contains("START INVOKE"));
    EXPECT_FALSE(cap.contains("Close room - add bots"));
}

// Start pressed in the same frame on two devices: both requests are on the way before either
// room exists, and still they meet in one room and play each other, not a bot each.
TEST_F(RoadTest, TwoDevicesPressingStartInTheSameFrameMeetWithoutBots) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    LogCapture cap;
    quickMatch(a, MyGameMode::Classic, MyGameType::TwoPlayer, 100);
    quickMatch(b, MyGameMode::Classic, MyGameType::TwoPlayer, 100);
    // Twenty seconds would also be enough for two separate matches against bots, so reaching the
    // game scene proves nothing yet. The id checks that follow show that the devices met.
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene" && b.scene() == "GameScene"; }, 20));
    EXPECT_EQ(a.gm().opponentsIDs[0], b.manager()->PlayFabId);
    EXPECT_EQ(b.gm().opponentsIDs[0], a.manager()->PlayFabId);
    EXPECT_FALSE(hasBot(a.gm().opponentsIDs) || hasBot(b.gm().opponentsIDs));
    EXPECT_FALSE(cap.contains("Close room - add bots"));
    // One created the room, the other joined it: one back button stays, one is hidden.
    EXPECT_NE(a.manager()->roomOwner, b.manager()->roomOwner);
    EXPECT_EQ(a.gm().firstPlayerInGame, b.gm().firstPlayerInGame);
}

// Walks through the timetable of a search nobody else joins. Each advance stops just before or
// just after a step is due, so changing one of the waits in the matchmaking code means changing
// the numbers here.
TEST_F(RoadTest, ALoneDeviceGetsBotsAfterTheWait) {
    OnlineDevice& a = world.addDevice("a");
    world.loginToMenu(a);
    LogCapture cap;
    quickMatch(a, MyGameMode::Classic, MyGameType::FourPlayer, 0);
    // The count becomes 1 when the device itself is seated in its room. The times below are
    // measured from this moment, not from the press of the button.
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 1; }, 2));
    // 5 s wait for people, 3 s before bots, bots about a second apart, 3 s to start.
    world.advance(4.8);
    EXPECT_FALSE(cap.contains("Close room - add bots"));
    // 4.8 + 0.4 = 5.2 s, just past the 5 s wait for people.
    world.advance(0.4);
    EXPECT_TRUE(cap.contains("Close room - add bots"));
    // Now 7.5 s have gone. The room is closed, but the 3 s pause before the first bot lasts until
    // about 8 s, so no seat may hold one yet.
    world.advance(2.3);
    EXPECT_FALSE(hasBot(a.gm().opponentsIDs));
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene"; }, 9));
    // A table for four leaves three opponents, and the whole list is compared, so both the ids and
    // their slot order matter.
    EXPECT_EQ(a.gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
    for (const auto& name : a.gm().opponentsNames) {
        // Five letters of "Guest" and six more characters make 11. The size is asserted before the
        // prefix is read.
        ASSERT_EQ(name.size(), 11u);
        EXPECT_EQ(name.substr(0, 5), "Guest");
    }
    for (const auto& avatar : a.gm().opponentsAvatars) EXPECT_NE(avatar, "avatar_3");  // never the last picture
}

// Bots are seated one after another by delayed calls. Leaving in the middle must cancel the calls
// still pending, or they would put bots into the player's next search.
TEST_F(RoadTest, LeavingWhileBotsAreSeatedLeavesNoGhostBotsForTheNextSearch) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    LogCapture cap;
    quickMatch(a, MyGameMode::Classic, MyGameType::FourPlayer, 0);
    // This line in the log marks the moment the seating has begun, so the cancel below falls in
    // the middle of it.
    ASSERT_TRUE(world.runUntil([&] { return cap.contains("Add Bots with delay"); }, 12));
    {
        auto s = a.scope();
        a.screen()->CancelWaitingForPlayer();
    }
    // Three bots about a second apart would all be seated within these four seconds, so a delayed
    // call that outlived the cancel would show up in the checks below.
    world.advance(4);
    EXPECT_FALSE(hasBot(a.gm().opponentsIDs));
    EXPECT_EQ(a.gm().currentPlayersCount, 0);
    EXPECT_EQ(a.scene(), "MenuScene");
    // The next search at that table size meets a person and starts.
    quickMatch(a, MyGameMode::Classic, MyGameType::TwoPlayer, 0);
    world.advance(0.5);
    quickMatch(b, MyGameMode::Classic, MyGameType::TwoPlayer, 0);
    // The limit helps the check: a match with bots needs at least 5 + 3 + 3 = 11 s, while two
    // people start about 3 s after meeting, well inside 8.
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene" && b.scene() == "GameScene"; }, 8));
    EXPECT_FALSE(hasBot(a.gm().opponentsIDs));
}

TEST_F(RoadTest, AlonePastTwentySecondsTheScreenSaysTheWaitIsLong) {
    OnlineDevice& a = world.addDevice("a");
    world.loginToMenu(a);
    quickMatch(a, MyGameMode::Classic, MyGameType::TwoPlayer, 0);
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 1; }, 2));
    // No bots this time: the wait for people goes on.
    {
        auto s = a.scope();
        // The scheduled call is cancelled by its name on a's manager. It must happen before the 5
        // s wait is over, or bots would come and the match would start long before the long-wait
        // message is due.
        a.manager()->cancelScheduled("StartGameWithBots");
    }
    // The two steps bracket the limit: one second short of it the message is hidden, half a second
    // past it the message shows. The constant is used instead of 20, so the test follows a change
    // to it.
    world.advance(ControlAvatars::LongWaitSeconds - 1);
    EXPECT_FALSE(a.screen()->longTimeMessage->activeSelf());
    world.advance(1.5);
    EXPECT_TRUE(a.screen()->longTimeMessage->activeSelf());
    // A new search starts without it.
    {
        auto s = a.scope();
        a.screen()->CancelWaitingForPlayer();
    }
    // Gives the device a second to get out of the old room before it searches again.
    world.advance(1);
    quickMatch(a, MyGameMode::Classic, MyGameType::TwoPlayer, 0);
    // Checked without moving the clock: starting the search must itself hide the message that the
    // last one left on screen.
    EXPECT_FALSE(a.screen()->longTimeMessage->activeSelf());
}

TEST_F(RoadTest, AMinimisedWindowFlushesAndDropsTheSearchAfterTheShortAllowance) {
    OnlineDevice& a = world.addDevice("a");
    world.loginToMenu(a);
    LogCapture cap;
    quickMatch(a, MyGameMode::Classic, MyGameType::TwoPlayer, 0);
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 1; }, 2));
    // The device is passed in directly, so unlike the other calls here no scope is opened for it.
    ControlAvatars::applicationPauseChanged(*a.device, true);
    // No time passes between the pause and this check, so the line has to be logged within the
    // call itself.
    EXPECT_TRUE(cap.contains("Application pause"));
    // The matchmaking screen's allowance is the short one: the connection goes, and with it the
    // way back to the login.
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "LoginSplash"; }, 3));
    // The window comes back after the search has been dropped. Nothing is checked afterwards; the
    // call only has to go through in that state.
    ControlAvatars::applicationPauseChanged(*a.device, false);
}

// Bots exist on each device separately, so the devices agree on them only because both read the
// same schedule from the room. Two people at a table for four leave two seats for bots.
TEST_F(RoadTest, EveryDeviceSeatsTheSameBotsFromTheSharedSchedule) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    LogCapture cap;
    quickMatch(a, MyGameMode::Master, MyGameType::FourPlayer, 50);
    world.advance(0.5);
    quickMatch(b, MyGameMode::Master, MyGameType::FourPlayer, 50);
    // The limit has to cover the full road with bots: 5 s for people, 3 s before bots, about a
    // second for each bot and 3 s to start.
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene" && b.scene() == "GameScene"; }, 20));
    // Slot 0 holds the other person; the bots keep their slot numbers.
    EXPECT_EQ(a.gm().opponentsIDs, (std::vector<std::string>{b.manager()->PlayFabId, "_BOT1", "_BOT2"}));
    // A device doesn't list itself among its opponents, so b sees a in slot 0 where a sees b. From
    // slot 1 on both lists are the same.
    EXPECT_EQ(b.gm().opponentsIDs, (std::vector<std::string>{a.manager()->PlayFabId, "_BOT1", "_BOT2"}));
    EXPECT_EQ(a.gm().botDiceValues, b.gm().botDiceValues);
    EXPECT_EQ(a.gm().botDelays, b.gm().botDelays);
    EXPECT_TRUE(cap.contains("Received event: 173"));
}

// The 5 s wait for people counts from the last arrival, not from the opening of the room.
TEST_F(RoadTest, APersonArrivingDuringTheWaitRestartsIt) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    LogCapture cap;
    quickMatch(a, MyGameMode::Classic, MyGameType::FourPlayer, 10);
    // Four seconds is late enough to tell a restarted wait from the first one, yet still before
    // the first one ends.
    world.advance(4.0);
    quickMatch(b, MyGameMode::Classic, MyGameType::FourPlayer, 10);
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 2; }, 2));
    // Without the restart the bots would have come 5 s after a's own arrival, i.e. by now.
    world.advance(4.5);
    EXPECT_FALSE(cap.contains("Close room - add bots"));
    // 4.5 + 1.0 = 5.5 s after b was seated, so the restarted wait is over as well.
    world.advance(1.0);
    EXPECT_TRUE(cap.contains("Close room - add bots"));
}

// Here b asks for a table while its login is still under way. The request has to be kept and
// carried out when the lobby is reached, instead of being lost.
TEST_F(RoadTest, AQuickMatchAskedForBeforeTheLobbyJoinsOnceItIsReached) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    quickMatch(a, MyGameMode::Quick, MyGameType::FourPlayer, 20);
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 1; }, 2));
    {
        auto s = b.scope();
        // No time passes between Login and JoinRoomAndStartGame, which is what puts the request
        // ahead of the lobby. Advancing the world in between would test the ordinary road instead.
        b.manager()->Login();
        // These four fields are set by hand because b calls the manager itself and doesn't go
        // through startQuickMatch. They must match a's search: Quick, a table for four and a fee
        // of 20.
        b.gm().mode = MyGameMode::Quick;
        b.gm().type = MyGameType::FourPlayer;
        b.gm().requiredPlayers = 4;
        b.gm().payoutCoins = 20;
        b.manager()->JoinRoomAndStartGame();
    }
    // The limit is longer than for a plain join because b's login has to finish within it too.
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 2; }, 4));
    EXPECT_EQ(a.gm().opponentsIDs[0], b.manager()->PlayFabId);
    EXPECT_EQ(b.gm().opponentsIDs[0], a.manager()->PlayFabId);
}

TEST_F(RoadTest, DifferentStakeOrModeNeverMeet) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    OnlineDevice& c = world.addDevice("c");
    for (auto* d : {&a, &b, &c}) world.loginToMenu(*d);
    // Against a, b differs only in the stake (200 for 100) and c only in the mode (Master for
    // Classic), so each difference is shown to be enough on its own to keep devices apart.
    quickMatch(a, MyGameMode::Classic, MyGameType::TwoPlayer, 100);
    quickMatch(b, MyGameMode::Classic, MyGameType::TwoPlayer, 200);
    quickMatch(c, MyGameMode::Master, MyGameType::TwoPlayer, 100);
    // With nobody to meet, all three go the whole road with bots, hence the long limit.
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene" && b.scene() == "GameScene" && c.scene() == "GameScene"; }, 20));
    for (auto* d : {&a, &b, &c}) EXPECT_EQ(d->gm().opponentsIDs[0], "_BOT0") << d->device->name();
}

// The road of a private room: one device creates it, the other looks up the stake by the code and
// joins, and the match waits until the creator presses start, even with seats left free.
TEST_F(RoadTest, APrivateRoomByCodeStartsWithTwoOfFourWhenItsCreatorPressesStart) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    {
        auto s = a.scope();
        ASSERT_TRUE(createPrivateMatch(500));
    }
    // The code is not there when createPrivateMatch returns; it appears once the room has been
    // made.
    ASSERT_TRUE(world.runUntil([&] { return a.gm().privateRoomID.size() == 8; }, 2));
    std::string code = a.gm().privateRoomID;
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
    // -1 means that no answer has come yet. Zero wouldn't do, since a private room may be free to
    // enter.
    int stake = -1;
    {
        auto s = b.scope();
        // The answer comes later and writes to stake by reference, so stake must outlive this
        // block. The failure callback is left empty: a lookup that fails shows as a timeout below.
        b.manager()->findPrivateRoomStake(code, [&](int found) { stake = found; }, {});
        // The code is never listed in the lobby.
        IRealtime& realtime = b.device->require<IRealtime>();
        for (const auto& room : realtime.roomList()) EXPECT_NE(room.name, code);
    }
    ASSERT_TRUE(world.runUntil([&] { return stake >= 0; }, 2));
    EXPECT_EQ(stake, 500);
    {
        auto s = b.scope();
        // joinPrivateMatch is given only the code and the stake, so the private type is set on the
        // device first.
        b.gm().type = MyGameType::Private;
        ASSERT_TRUE(joinPrivateMatch(code, stake));
    }
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 2; }, 3));
    // Four seats are required and two are taken, so the match can't start by filling up. Only the
    // button is left to start it.
    EXPECT_EQ(a.gm().requiredPlayers, 4);
    // This plain pointer is used again after the six seconds below, so the button must still exist
    // then. The check that a is still in MenuScene comes before the click for that reason too.
    Button* start = a.screen()->startButtonPrivate.get();
    ASSERT_TRUE(start && start->interactable());
    world.advance(6.0);  // no bots ever come to a private room
    EXPECT_FALSE(hasBot(a.gm().opponentsIDs));
    EXPECT_EQ(a.scene(), "MenuScene");
    {
        auto s = a.scope();
        // click() reports whether the press was taken, which a button that is not interactable
        // would fail.
        EXPECT_TRUE(start->click());
    }
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene" && b.scene() == "GameScene"; }, 4));
    // In this private room seat 0 begins on both devices, whereas the quick match above accepts
    // either seat.
    EXPECT_EQ(a.gm().firstPlayerInGame, 0);
    EXPECT_EQ(b.gm().firstPlayerInGame, 0);
}

// When the creator leaves, the other player becomes master of a room it doesn't own. A private
// room doesn't go on under a new master: the player is told and taken out of it.
TEST_F(RoadTest, AMasterSwitchInAPrivateRoomEndsItForTheOthers) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    {
        auto s = a.scope();
        createPrivateMatch(0);
    }
    ASSERT_TRUE(world.runUntil([&] { return a.gm().privateRoomID.size() == 8; }, 2));
    {
        auto s = b.scope();
        b.gm().type = MyGameType::Private;
        joinPrivateMatch(a.gm().privateRoomID, 0);
    }
    // Both devices must count two players before the creator leaves; otherwise b might still be
    // joining and there would be no switch to see.
    ASSERT_TRUE(world.runUntil([&] { return a.gm().currentPlayersCount == 2 && b.gm().currentPlayersCount == 2; }, 3));
    {
        auto s = a.scope();
        a.screen()->CancelWaitingForPlayer();
    }
    ASSERT_TRUE(world.runUntil([&] { return b.screen()->FailedToJoinRoomWindow->activeSelf(); }, 3));
    // The window alone is not enough: b must also be out of the room, or it would go on holding a
    // seat there.
    ASSERT_TRUE(world.runUntil([&] { return !b.device->require<IRealtime>().isInRoom(); }, 2));
    EXPECT_EQ(b.scene(), "MenuScene");
}

TEST_F(RoadTest, AnInvitationOverChatOpensTheDialogWithItsStake) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    world.loginToMenu(a);
    world.loginToMenu(b);
    // The invitation travels over chat, so both ends are connected before it is sent.
    ASSERT_TRUE(world.runUntil([&] { return b.device->require<IChat>().isConnected() && a.device->require<IChat>().isConnected(); }, 2));
    // A value unlike the 500 of the invitation, so that a fee overwritten on arrival would be
    // noticed below.
    b.gm().payoutCoins = 7;
    {
        auto s = a.scope();
        // The semicolon also separates the stake from the room in the text below. A name full of
        // them checks that the receiver doesn't cut the message in the wrong places.
        a.gm().nameMy = "Ann;the;first";
        a.manager()->challengeFriend(b.manager()->PlayFabId, "500;01234567");
        EXPECT_EQ(a.gm().invitationID, b.manager()->PlayFabId);
    }
    ASSERT_TRUE(world.runUntil([&] { return !b.screens.invitations.empty(); }, 3));
    const auto& shown = b.screens.invitations[0];
    EXPECT_EQ(shown.kind, 0);
    EXPECT_EQ(shown.name, "Ann;the;first");
    EXPECT_EQ(shown.id, "500");
    // The room code stays text all the way: read as a number it would lose its leading zero and no
    // longer name the room.
    EXPECT_EQ(shown.room, "01234567");
    // The stake becomes the fee only if the player accepts.
    EXPECT_EQ(b.gm().payoutCoins, 7);
    EXPECT_TRUE(b.gm().invitationID.empty());
    world.advance(0.5);
    // The echo of its own message opens nothing on the sender.
    EXPECT_TRUE(a.screens.invitations.empty());
}

TEST_F(RoadTest, FriendsShowWithNamesAndOneStatusEntryEach) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    OnlineDevice& c = world.addDevice("c");
    for (auto* d : {&a, &b, &c}) world.loginToMenu(*d);
    // Declared outside the block because the callbacks run later, while the world is being
    // stepped.
    int added = 0;
    {
        auto s = a.scope();
        IBackend& backend = a.device->require<IBackend>();
        for (auto* f : {&b, &c})
            backend.addFriend(f->manager()->PlayFabId, [&] { ++added; }, [](const ServiceError&) {});
    }
    ASSERT_TRUE(world.runUntil([&] { return added == 2; }, 2));
    {
        auto s = c.scope();
        // c takes a new name after it was added as a friend, so a must show the current name and
        // not one kept from the time of adding.
        c.gm().myPlayerData.UpdateUserData({{"PlayerName", "Cleo"}});
    }
    world.advance(0.5);
    {
        auto s = a.scope();
        a.manager()->GetPlayfabFriends();
    }
    // Having two entries doesn't mean that the names are in, so the wait also looks at the second
    // one. The size is tested first, which keeps the index in range.
    ASSERT_TRUE(world.runUntil([&] { return a.screens.friendNames.size() == 2 && !a.screens.friendNames[1].empty(); }, 3));
    std::vector<std::string> names = a.screens.friendNames;
    // The order in which friends are listed is not part of the test, so both lists are sorted
    // before they are compared.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{b.gm().nameMy, "Cleo"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    ASSERT_TRUE(world.runUntil([&] { return a.gm().friendsStatuses.size() == 2; }, 3));
    EXPECT_EQ(a.gm().friendsIDForStatus.size(), 2u);

    // c goes offline: its one entry changes, nothing is appended.
    {
        auto s = c.scope();
        c.device->require<IChat>().disconnect();
        c.manager()->chatClient = nullptr;  // keep c from reconnecting
    }
    std::string cId = c.manager()->PlayFabId;
    // Each entry is a pair of id and status. The first match is returned, and "none" for an
    // unknown id, which can't be mistaken for a real status in the checks below.
    auto statusOf = [&](const std::string& id) {
        for (const auto& pair : a.gm().friendsStatuses)
            if (pair[0] == id) return pair[1];
        return std::string("none");
    };
    ASSERT_TRUE(world.runUntil([&] { return statusOf(cId) == "0"; }, 3));
    // Still two entries after the change: a status update that appended instead of replacing would
    // make it three.
    EXPECT_EQ(a.gm().friendsStatuses.size(), 2u);
    EXPECT_EQ(statusOf(b.manager()->PlayFabId), "2");
}

TEST_F(RoadTest, TheMatchSeatsWhatMatchmakingFound) {
    OnlineDevice& a = world.addDevice("a");
    // Registered before the game scene is loaded, so that loading it builds the real table with
    // its players. The tests above need only the scene's name.
    registerGameScene(a.device->engine());
    world.loginToMenu(a);
    quickMatch(a, MyGameMode::Classic, MyGameType::TwoPlayer, 0);
    ASSERT_TRUE(world.runUntil([&] { return a.scene() == "GameScene"; }, 20));
    world.advance(1.0);
    const auto& players = a.gm().playerObjects;
    ASSERT_EQ(players.size(), 2u);
    // Who sits where is not fixed here, so the ids are sorted and compared as a set.
    std::vector<std::string> ids{players[0]->id, players[1]->id};
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> expected{"_BOT0", a.manager()->PlayFabId};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    for (const auto& p : players) EXPECT_EQ(p->isBot, p->id == "_BOT0");
    // The bot plays from the schedule the room carried.
    LogCapture cap;
    // Half a minute leaves time for the turn to reach the bot. The capture was opened after the
    // start, so a "Bot Turn" found in it belongs to play.
    world.advance(30.0);
    EXPECT_EQ(a.scene(), "GameScene");
    EXPECT_TRUE(cap.contains("Bot Turn"));
}

// Follows a bot's picture through each place that holds it: the matchmaking screen, the opponents
// list, the player object and the frame drawn at the seat. All four must agree, and on both
// devices.
TEST_F(RoadTest, BotsKeepTheirMatchmakingAvatarsInTheGameScene) {
    OnlineDevice& a = world.addDevice("a");
    OnlineDevice& b = world.addDevice("b");
    for (OnlineDevice* d : {&a, &b}) {
        registerGameScene(d->device->engine());
        world.loginToMenu(*d);
    }
    quickMatch(a, MyGameMode::Classic, MyGameType::FourPlayer, 0);
    world.advance(0.5);
    quickMatch(b, MyGameMode::Classic, MyGameType::FourPlayer, 0);
    // What each matchmaking screen shows for the bot slots just before the scene changes.
    std::vector<std::vector<std::string>> shown(2, std::vector<std::string>(3));
    // A condition for runUntil that also takes notes: each call overwrites the pictures seen
    // before, so when a device leaves the menu its last ones remain. A device that has already
    // left is skipped, as its matchmaking screen can no longer be read.
    auto record = [&] {
        for (int k = 0; k < 2; ++k) {
            OnlineDevice& d = k == 0 ? a : b;
            if (d.scene() != "MenuScene" || !d.screen()) continue;
            // Slot 0 holds the other person, so the bots are in slots 1 and 2. The first column of
            // shown stays empty.
            for (std::size_t s = 1; s < 3; ++s)
                if (auto& image = d.screen()->OppoAvatarImage[s]) shown[k][s] = image->picture();
        }
        return a.scene() == "GameScene" && b.scene() == "GameScene";
    };
    ASSERT_TRUE(world.runUntil(record, 25));
    world.advance(1.0);
    for (int k = 0; k < 2; ++k) {
        OnlineDevice& d = k == 0 ? a : b;
        // Adds the device's name to any failure in this round, since both devices go through the
        // same checks.
        SCOPED_TRACE(d.device->name());
        ASSERT_EQ(d.gm().playerObjects.size(), 4u);
        for (std::size_t s = 1; s < 3; ++s) {
            const std::string id = "_BOT" + std::to_string(s);
            ASSERT_EQ(d.gm().opponentsIDs[s], id);
            EXPECT_EQ(shown[k][s], d.gm().opponentsAvatars[s]);
            // The order of playerObjects need not follow the opponent slots, so the bot is
            // searched for by id. It stays null if no player has that id, and the assert below
            // stops the test before it is used.
            const PlayerObject* bot = nullptr;
            for (const auto& p : d.gm().playerObjects)
                if (p->id == id) bot = p.get();
            ASSERT_NE(bot, nullptr);
            EXPECT_EQ(bot->avatar, d.gm().opponentsAvatars[s]);
            // The picture the seat's frame draws.
            auto* frame = bot->AvatarObject ? bot->AvatarObject->getComponent<PlayerAvatarController>() : nullptr;
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(frame->Avatar);
            EXPECT_EQ(frame->Avatar->picture(), d.gm().opponentsAvatars[s]) << id;
        }
    }
    // Both devices seat the same bots with the same pictures and names.
    EXPECT_EQ(a.gm().opponentsAvatars[1], b.gm().opponentsAvatars[1]);
    EXPECT_EQ(a.gm().opponentsAvatars[2], b.gm().opponentsAvatars[2]);
    EXPECT_EQ(a.gm().opponentsNames[1], b.gm().opponentsNames[1]);
    EXPECT_EQ(a.gm().opponentsNames[2], b.gm().opponentsNames[2]);
}

}  // namespace
}  // namespace ludo
