// Departures and the end of a match across devices: the turn passing from a player who left,
// the finish sequence of two humans, bots appended to the placings, prizes and statistics.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "config/StaticStrings.h"
#include "match/GameFinishWindowController.h"
#include "match/PlayerAvatarController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"
#include "rules/LudoPawnController.h"

using namespace ludo;
using namespace ludo::test;

namespace {

// Plays matches across several devices in one process and forces the events that end them. A test
// builds a plan, switches off automatic play, starts the world, and then makes chosen players
// finish or leave while it compares turn, placings, coins and finish windows on the devices. Plans
// passed through records() start every player at 1000 coins, 500 earnings, 3 two-player wins and 4
// four-player wins, and the expected totals build on these. Events take time to reach other
// devices, so checks on them follow a timed wait.
MatchPlan records(MatchPlan plan) {
    plan.customize = [](GameManager& gm, int) { gm.myPlayerData = recordWith(1000, 500, 10, 3, 4); };
    return plan;
}

// Called before start() in the tests here, so that no device plays for its player and the test
// itself decides who finishes or leaves, and when.
void setIdle(MatchWorld& w) {
    for (auto& d : w.devices) d.autoPlay = false;
}

// A device that is out of its room is passed over before its gui is read; every other one must
// report all players ready.
bool allReady(MatchWorld& w) {
    for (int i = 0; i < static_cast<int>(w.devices.size()); ++i)
        if (w.devices[i].realtime->isInRoom() && !w.gui(i)->AllPlayersReady) return false;
    return true;
}

// Ends the match for the device's own player without bringing a pawn home. The scope makes that
// device the current one while its controller runs, since all devices share the process.
void finishLocally(MatchWorld& w, int device) {
    Device::Scope s(*w.devices[device].device);
    auto* g = w.gui(device);
    g->SetFinishGame(g->myId, true);
}

}  // namespace

TEST(Departures, TheCurrentPlayerLeavingPassesTheTurnOnEveryDevice) {
    MatchPlan plan;
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"a", "b", "c", "d"};
    plan.firstPlayer = 1;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    // Player positions and device indices are separate numberings, so deviceOf() turns the
    // position that has the turn into the device that must leave.
    const int leaver = w.deviceOf(1);
    w.leave(leaver);
    // The three who stay learn of the departure through the room, each in its own time, so the
    // wait ends only when all of them have moved from player 1 to player 2.
    ASSERT_TRUE(w.runUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (i != leaver && w.gui(i)->currentPlayerIndex != 2) return false;
        return true;
    }, 2));
    for (int i = 0; i < 4; ++i) {
        if (i == leaver) continue;
        auto* g = w.gui(i);
        EXPECT_EQ(g->ActivePlayersInRoom, 3);
        EXPECT_FALSE(g->frameOf(1)->Active);
        EXPECT_TRUE(g->frameOf(1)->leftRoomObject->activeSelf());
        EXPECT_FLOAT_EQ(g->frameOf(1)->MainObject->transform().scale.x, 0.8f);
        // The leaver's pawns must be both hidden and put back to position -1, so that no square
        // still counts them.
        for (auto& pawn : g->playerObjects[1]->pawns) {
            EXPECT_FALSE(pawn->gameObject().activeSelf());
            EXPECT_EQ(pawn->currentPosition, -1);
        }
    }
    EXPECT_TRUE(w.boardsAgree());
}

TEST(Departures, TheLastOpponentLeavingWinsTheMatchForTheOneWhoStayed) {
    MatchWorld w(records(MatchPlan{}));
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    w.leave(1);
    // Nobody finishes in this test: the departure alone has to end the match, open the window and
    // pay the prize.
    ASSERT_TRUE(w.runUntil([&] { return w.finishWindowOpen(0); }, 2));
    EXPECT_EQ(w.placings(0), std::vector<std::string>{w.devices[0].id});
    auto& data = w.manager(0).myPlayerData;
    // The stake of 100 leaves 900 of the 1000 coins, and the two-player prize of 200 makes 1100;
    // the wins go from 3 to 4.
    EXPECT_EQ(data.GetCoins(), 1000 - 100 + 200);
    EXPECT_EQ(data.GetTwoPlayerWins(), 4);
    // The player who left is in no row.
    EXPECT_EQ(w.gui(0)->GameFinishWindow->shownIds(), std::vector<std::string>{w.devices[0].id});
}

TEST(Departures, ALeaverWaitingForHisTurnIsLetGoOnceOnlyHeStillPlays) {
    // Player 2 leaves in player 1's turn: his departure waits here for his own turn. Player 1
    // then finishes after player 0, which leaves only the leaver playing, so the turn never
    // comes round to him; nor does his finish, since his device is gone. Both who stay must
    // still see the match end.
    MatchPlan plan = records(MatchPlan{});
    // A four-player match that starts with three humans, so that two finishes leave exactly one
    // player in play.
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 3;
    plan.humans = {"a", "b", "c"};
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    const int d0 = w.deviceOf(0), d1 = w.deviceOf(1), leaver = w.deviceOf(2);
    finishLocally(w, d0);
    // Both staying devices must have given the turn to player 1 before the leaver goes; otherwise
    // his departure would not fall in another player's turn, which is the case under test.
    ASSERT_TRUE(w.runUntil([&] { return w.gui(d0)->currentPlayerIndex == 1 && w.gui(d1)->currentPlayerIndex == 1; }, 2));
    w.leave(leaver);
    w.run(1);
    // Held for his turn: he is still in the turn order.
    EXPECT_TRUE(w.gui(d0)->isPlaying(2));
    finishLocally(w, d1);
    ASSERT_TRUE(w.runUntil([&] { return w.finishWindowOpen(d0) && w.finishWindowOpen(d1); }, 2));
    // The leaver gets no place and no row: both lists hold just the two who finished, in finishing
    // order, while his frame shows that he left.
    const std::vector<std::string> expected = {w.devices[d0].id, w.devices[d1].id};
    for (int d : {d0, d1}) {
        EXPECT_EQ(w.placings(d), expected) << d;
        EXPECT_EQ(w.gui(d)->GameFinishWindow->shownIds(), expected) << d;
        EXPECT_TRUE(w.gui(d)->frameOf(2)->leftRoomObject->activeSelf()) << d;
    }
    EXPECT_TRUE(w.boardsAgree());
}

TEST(Finish, TwoHumansFinishInTurnOnBothDevices) {
    MatchWorld w(records(MatchPlan{}));
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    // A finishes in his turn.
    const int A = w.deviceOf(0), B = 1 - A;
    // There are two devices, 0 and 1, so 1 - A is the other one whichever of them holds player 0.
    finishLocally(w, A);
    // A is placed, paid and waits for B.
    auto& a = w.manager(A).myPlayerData;
    // 1000 less the stake of 100, plus the prize of 200, is 1100 coins. Earnings take the whole
    // prize without subtracting the stake, 500 + 200 = 700, and the win makes 4 of 3.
    EXPECT_EQ(a.GetCoins(), 900 + 200);
    EXPECT_EQ(a.GetTotalEarnings(), 700);
    EXPECT_EQ(a.GetTwoPlayerWins(), 4);
    EXPECT_FALSE(w.finishWindowOpen(A));
    // B places A first, then itself second (an update of + 0), and both windows open.
    ASSERT_TRUE(w.runUntil([&] { return w.finishWindowOpen(0) && w.finishWindowOpen(1); }, 2));
    const std::vector<std::string> expected = {w.devices[A].id, w.devices[B].id};
    EXPECT_EQ(w.placings(0), expected);
    EXPECT_EQ(w.placings(1), expected);
    auto& b = w.manager(B).myPlayerData;
    // The second of two is paid nothing: the stake is gone, and earnings and wins keep their
    // starting values.
    EXPECT_EQ(b.GetCoins(), 900);
    EXPECT_EQ(b.GetTotalEarnings(), 500);
    EXPECT_EQ(b.GetTwoPlayerWins(), 3);
    for (int i = 0; i < 2; ++i) {
        auto* g = w.gui(i);
        // The frame is looked up by player id through each device's own GetPlayerPosition(), and
        // only the winner's frame may wear the crown.
        EXPECT_TRUE(g->frameOf(g->GetPlayerPosition(w.devices[A].id))->Crown->activeSelf());
        EXPECT_FALSE(g->frameOf(g->GetPlayerPosition(w.devices[B].id))->Crown->activeSelf());
        EXPECT_EQ(g->GameFinishWindow->shownIds(), expected);
    }
    // Each device tells its own player how he did, and what the win paid.
    EXPECT_EQ(w.gui(A)->GameFinishWindow->Title->text(), "YOU WON");
    EXPECT_EQ(w.gui(A)->GameFinishWindow->CoinsWon->text(), "Coins won: 200");
    EXPECT_EQ(w.gui(B)->GameFinishWindow->Title->text(), "YOU LOST");
    EXPECT_EQ(w.gui(B)->GameFinishWindow->CoinsWon->text(), "");
}

TEST(Finish, AHumanAheadOfTheLastBotEndsTheMatchAtOnce) {
    MatchPlan plan = records(MatchPlan{});
    plan.humans = {"h"};
    plan.bots = 1;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    finishLocally(w, 0);
    // Checked without running the world any further, so the window has to open within the
    // finishing call itself. The bot, still playing, is placed behind the human.
    EXPECT_TRUE(w.finishWindowOpen(0));
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(w.placings(0), (std::vector<std::string>{w.devices[0].id, "_BOT0"}));
}

TEST(Finish, FourPlayersPayTheFirstTwoPlacesOnlyAndShowTheTipWhileOthersPlay) {
    MatchPlan plan = records(MatchPlan{});
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"a", "b", "c", "d"};
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    // Players 0, 1 and 2 finish, each in his own turn; 3 is left last.
    const int order[] = {w.deviceOf(0), w.deviceOf(1), w.deviceOf(2)};
    for (int place = 0; place < 3; ++place) {
        // The loop index is both the finishing place and the player position, so each finisher
        // waits until his own device shows his turn.
        ASSERT_TRUE(w.runUntil([&] { return w.gui(order[place])->currentPlayerIndex == place; }, 2));
        finishLocally(w, order[place]);
        // Gives the finish time to reach the other devices before the next player acts.
        w.run(1);
        if (place == 0) {
            // The first finisher watches while three still play.
            EXPECT_TRUE(w.gui(order[0])->TIPButtonObject->activeSelf());
            EXPECT_FALSE(w.finishWindowOpen(order[0]));
        }
    }
    // The third finish leaves one player in play, which settles the last place too: the fourth
    // gets his window without finishing himself.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(w.finishWindowOpen(i)) << i;
    const int last = w.deviceOf(3);
    const std::vector<std::string> expected = {w.devices[order[0]].id, w.devices[order[1]].id,
                                               w.devices[order[2]].id, w.devices[last].id};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.placings(i), expected) << i;
    // All four start with 900 after the stake. First place adds 300 for 1200 and is the only one
    // whose win count is checked to grow, from 4 to 5; second adds 100 for 1000; third and last
    // stay at 900.
    EXPECT_EQ(w.manager(order[0]).myPlayerData.GetCoins(), 900 + 300);
    EXPECT_EQ(w.manager(order[0]).myPlayerData.GetFourPlayerWins(), 5);
    EXPECT_EQ(w.manager(order[1]).myPlayerData.GetCoins(), 900 + 100);
    EXPECT_EQ(w.manager(order[2]).myPlayerData.GetCoins(), 900);
    EXPECT_EQ(w.manager(last).myPlayerData.GetCoins(), 900);
    // Second place is paid, yet its title names the place and does not call it a win.
    const std::pair<int, const char*> titles[] = {
        {order[0], "YOU WON"}, {order[1], "YOU PLACED 2nd"}, {order[2], "YOU PLACED 3rd"}, {last, "YOU LOST"}};
    for (auto [device, title] : titles) EXPECT_EQ(w.gui(device)->GameFinishWindow->Title->text(), title) << device;
    EXPECT_EQ(w.gui(order[1])->GameFinishWindow->CoinsWon->text(), "Coins won: 100");
    // Counted on the last player's device, to show that the winner's crown reached it and that the
    // later finishers got none.
    auto* g = w.gui(last);
    int crowns = 0;
    for (int p = 0; p < 4; ++p) crowns += g->frameOf(p)->Crown->activeSelf() ? 1 : 0;
    EXPECT_EQ(crowns, 1);
}

TEST(Finish, APrivateWinPaysButCountsNoWin) {
    MatchPlan plan = records(MatchPlan{});
    plan.type = MyGameType::Private;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    const int d = w.deviceOf(0);
    finishLocally(w, d);
    auto& a = w.manager(d).myPlayerData;
    // The prize is the same as in a public two-player match: 900 + 200 coins, and earnings of 500
    // + 200. Only the win counts differ, both staying at their starting 3 and 4.
    EXPECT_EQ(a.GetCoins(), 900 + 200);
    EXPECT_EQ(a.GetTotalEarnings(), 700);
    EXPECT_EQ(a.GetTwoPlayerWins(), 3);
    EXPECT_EQ(a.GetFourPlayerWins(), 4);
}

TEST(Finish, LeavingAfterFinishingShowsTheWindowFirstThenReturnsToTheMenu) {
    MatchPlan plan;
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"a"};
    plan.bots = 3;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return allReady(w); }, 3));
    finishLocally(w, 0);
    auto* g = w.gui(0);
    // Three bots are still playing after the only human has finished, so the match is not closed
    // yet and the window stays shut.
    EXPECT_FALSE(g->FinishWindowActive);
    {
        Device::Scope s(*w.devices[0].device);
        // For a player who has finished, this first call opens the finish window and keeps him in
        // the match; the call with true below is the one that leaves.
        g->LeaveGame(false);
    }
    EXPECT_TRUE(g->FinishWindowActive);
    {
        Device::Scope s(*w.devices[0].device);
        g->LeaveGame(true);
    }
    // The scene change and the departure are checked after half a second of frames, not straight
    // after the call.
    w.run(0.5);
    EXPECT_EQ(w.devices[0].device->engine().activeScene(), "MenuScene");
    EXPECT_EQ(w.devices[0].device->preferences().getInt("GamesPlayed"), 2);
    EXPECT_EQ(w.manager(0).readyPlayersCount, 1);
    EXPECT_FALSE(w.devices[0].realtime->isInRoom());
}

TEST(Finish, SharingSendsTheScreenshotWithTheStoreLink) {
    MatchPlan plan;
    plan.humans = {"h"};
    plan.bots = 1;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    Device::Scope s(*w.devices[0].device);
    w.gui(0)->ShareScreenShot();
    auto& shares = w.devices[0].device->recorders().shares->shares;
    // Asserted rather than expected, so that an empty list stops the test before shares[0] is
    // read.
    ASSERT_EQ(shares.size(), 1u);
    // The whole text is compared: the fixed sentence, a space, then the store link ending in the
    // package name.
    EXPECT_EQ(shares[0].text, StaticStrings::ShareScreenShotText + " market://details?id=" + StaticStrings::AndroidPackageName);
    EXPECT_TRUE(shares[0].withPicture);
}
