// The turn cycle across devices: the turn event and its guards, the turn timer's automatic
// play and warning, and skipping players who no longer play.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "config/EnumPhoton.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"

using namespace ludo;
using namespace ludo::test;

namespace {

MatchPlan idleTwo() {
    MatchPlan plan;
    plan.step = 0.05f;
    return plan;
}

void setIdle(MatchWorld& w) {
    for (auto& d : w.devices) d.autoPlay = false;
}

}  // namespace

TEST(TurnCycle, EndingATurnPassesItOnEveryDevice) {
    MatchWorld w(idleTwo());
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return w.gui(0)->AllPlayersReady && w.gui(1)->AllPlayersReady; }, 3));
    const int mover = w.deviceOf(0);
    const int other = 1 - mover;
    auto* g = w.gui(mover);
    ASSERT_EQ(g->currentPlayerIndex, 0);
    {
        Device::Scope s(*w.devices[mover].device);
        g->SendFinishTurn();
    }
    // The sender moves on at once and shows the next player's timer.
    EXPECT_EQ(g->currentPlayerIndex, 1);
    EXPECT_TRUE(g->PlayersTimers[g->seatOf(1)]->activeSelf());
    EXPECT_FALSE(g->PlayersTimers[0]->activeSelf());
    ASSERT_TRUE(w.runUntil([&] { return w.gui(other)->currentPlayerIndex == 1; }, 2));
    // The receiver's own turn started: its die waits for a press.
    auto& die = *w.gui(other)->playerObjects[1]->dice;
    EXPECT_TRUE(die.button->interactable());
}

TEST(TurnCycle, TurnEventsWaitForTheirTurnAndThoseFailingAGuardChangeNothing) {
    MatchPlan plan = idleTwo();
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"a", "b", "c"};
    plan.bots = 1;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return w.gui(0)->AllPlayersReady && w.gui(1)->AllPlayersReady && w.gui(2)->AllPlayersReady; }, 3));
    const int d0 = w.deviceOf(0), d1 = w.deviceOf(1), d2 = w.deviceOf(2);
    auto endTurn = [&](int d) {
        Device::Scope s(*w.devices[d].device);
        w.gui(d)->SendFinishTurn();
    };
    w.clearLog();
    // Player 2's device claims to end player 0's turn: refused on arrival, since it does not
    // play that seat. Then it sends garbage, which names no seat: that waits until player 2's
    // own turn runs here, and is refused then.
    w.raiseFrom(d2, code(EnumPhoton::NextPlayerTurn), 0);
    w.raiseFrom(d2, code(EnumPhoton::NextPlayerTurn), std::string("x"));
    w.run(1);
    for (int d : {d0, d1, d2}) EXPECT_EQ(w.gui(d)->currentPlayerIndex, 0) << d;
    EXPECT_EQ(w.logCount("Ignored event 172: " + w.devices[d2].id + " does not play seat 0"), 2);
    EXPECT_EQ(w.logCount("Ignored event 172: bad payload"), 0);
    endTurn(d0);
    ASSERT_TRUE(w.runUntil([&] { return w.gui(d1)->currentPlayerIndex == 1; }, 2));
    endTurn(d1);
    ASSERT_TRUE(w.runUntil([&] { return w.gui(d0)->currentPlayerIndex == 2 && w.gui(d2)->currentPlayerIndex == 2; }, 2));
    w.run(1);
    for (int d : {d0, d1, d2}) EXPECT_EQ(w.gui(d)->currentPlayerIndex, 2) << d;
    EXPECT_EQ(w.logCount("Ignored event 172: bad payload"), 2);

    // After the finish window opened, a genuine turn end changes neither turn nor window.
    {
        Device::Scope s(*w.devices[d1].device);
        w.gui(d1)->ShowGameFinishWindow();
    }
    endTurn(d2);
    w.run(1);
    EXPECT_EQ(w.gui(d1)->currentPlayerIndex, 2);
    EXPECT_TRUE(w.gui(d1)->FinishWindowActive);
    EXPECT_EQ(w.gui(d0)->currentPlayerIndex, 3);
}

TEST(TurnCycle, TheOrderSkipsPlayersWhoNoLongerPlay) {
    MatchPlan plan = idleTwo();
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"a"};
    plan.bots = 3;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    auto* g = w.gui(0);
    Device::Scope s(*w.devices[0].device);
    g->frameOf(2)->Active = false;
    g->frameOf(2)->finished = true;
    g->setCurrentPlayerIndex(1);
    EXPECT_EQ(g->currentPlayerIndex, 3);
    g->setCurrentPlayerIndex(3);
    EXPECT_EQ(g->currentPlayerIndex, 0);
}

TEST(TurnCycle, TheTimerPlaysAnIdleLocalTurnAndWarnsOncePerSeat) {
    MatchPlan plan = idleTwo();
    plan.mode = MyGameMode::Classic;
    MatchWorld w(plan);
    setIdle(w);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return w.gui(0)->AllPlayersReady && w.gui(1)->AllPlayersReady; }, 3));
    const int d = w.deviceOf(0);
    auto* g = w.gui(d);
    auto& sounds = *w.devices[d].device->recorders().sounds;
    w.clearLog();
    const double t0 = w.clock.now();
    // Nobody presses: the die rolls by itself when a quarter of the turn is left.
    ASSERT_TRUE(w.runUntil([&] { return w.logCount("Roll Dice") > 0; }, 20));
    EXPECT_NEAR(w.clock.now() - t0, 15.0, 0.2);
    EXPECT_EQ(sounds.count("timer_warning"), 1);
    // A second later the first highlighted pawn moves, or nothing when none may move; either
    // way the turn ends by itself and passes to player 1 everywhere.
    ASSERT_TRUE(w.runUntil([&] { return w.gui(0)->currentPlayerIndex == 1 && w.gui(1)->currentPlayerIndex == 1; }, 30));
    // Player 1 idles too: his seat warns once on this device; later low-time moments of
    // either seat play no further warning.
    ASSERT_TRUE(w.runUntil([&] { return g->currentPlayerIndex == 0; }, 60));
    EXPECT_EQ(sounds.count("timer_warning"), 2);
    ASSERT_TRUE(w.runUntil([&] { return g->currentPlayerIndex == 1; }, 60));
    ASSERT_TRUE(w.runUntil([&] { return g->currentPlayerIndex == 0; }, 60));
    EXPECT_EQ(sounds.count("timer_warning"), 2);
}
