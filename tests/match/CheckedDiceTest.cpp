// Checked dice across devices: the service draws every person's roll, the others refuse a roll
// it did not draw, each device ends with a record that verifies, and a room with a device that
// does not know checked dice plays as before.
#include <gtest/gtest.h>

#include <set>

#include "MatchWorld.h"
#include "config/EnumPhoton.h"
#include "platform/engine/Button.h"
#include "rules/GameDiceController.h"
#include "rules/MovePayloads.h"

using namespace ludo;
using namespace ludo::test;

namespace {

MatchPlan threeHumansAndABot() {
    MatchPlan plan;
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"A1", "B2", "C3"};
    plan.bots = 1;
    plan.seed = 21;
    return plan;
}

bool dieReady(MatchWorld& w, int device) {
    auto* g = w.gui(device);
    if (!g || !g->AllPlayersReady || g->currentPlayerIndex != g->myIndex) return false;
    auto& me = *g->playerObjects[g->myIndex];
    return me.dice && me.dice->button && me.dice->button->interactable();
}

}  // namespace

TEST(CheckedDice, AWholeMatchIsDrawnByTheServiceAndVerifiesOnEveryDevice) {
    MatchWorld w(threeHumansAndABot());
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return w.allFinished(); }, 4 * 3600));
    w.run(3);
    EXPECT_TRUE(w.boardsAgree());
    EXPECT_EQ(w.logCount("Ignored DiceRoll event"), 0);
    // Each device, its log listened to, checked the revealed record itself.
    EXPECT_EQ(w.logCount("rolls check out"), static_cast<int>(w.devices.size()));
    std::size_t rolls = 0;
    for (auto& d : w.devices) {
        auto* dice = d.realtime->checkedDice();
        ASSERT_NE(dice, nullptr);
        auto v = dice::verify(dice->record());
        EXPECT_TRUE(v.ok) << v.reason;
        if (rolls == 0) rolls = dice->record().rolls.size();
        EXPECT_EQ(dice->record().rolls.size(), rolls);
    }
    EXPECT_GT(rolls, 20u);
}

TEST(CheckedDice, ARollTheServiceDidNotDrawIsRefusedOnEveryOtherDevice) {
    auto plan = threeHumansAndABot();
    plan.firstPlayer = 0;
    MatchWorld w(plan);
    w.start();
    const int forger = w.deviceOf(0);
    ASSERT_GE(forger, 0);
    w.devices[forger].autoPlay = false;
    ASSERT_TRUE(w.runUntil([&] { return dieReady(w, forger); }, 60));
    w.clearLog();

    // A six announced without asking the service.
    w.raiseFrom(forger, code(EnumGame::DiceRoll), formatDiceRoll(6, 0));
    w.run(1);
    EXPECT_EQ(w.logCount("Ignored DiceRoll event: the service drew no value for this roll"), 2);

    // A value asked for, then announced as another.
    int drawn = 0;
    {
        Device::Scope scope(*w.devices[forger].device);
        w.devices[forger].realtime->checkedDice()->requestRoll([&](int v) { drawn = v; });
    }
    ASSERT_TRUE(w.runUntil([&] { return drawn != 0; }, 5));
    w.raiseFrom(forger, code(EnumGame::DiceRoll), formatDiceRoll(drawn % 6 + 1, 0));
    w.run(1);
    EXPECT_EQ(w.logCount("Ignored DiceRoll event: the service drew " + std::to_string(drawn)), 2);
    // Neither roll was played anywhere else: the others still wait for the first roll.
    for (int i = 0; i < static_cast<int>(w.devices.size()); ++i) {
        if (i == forger) continue;
        EXPECT_EQ(w.gui(i)->currentPlayerIndex, 0);
        EXPECT_EQ(w.logCount("Set dice value called"), 0);
    }
}

TEST(CheckedDice, ARoomWithADeviceThatDoesNotKnowThemPlaysAsBefore) {
    auto plan = threeHumansAndABot();
    plan.uncheckedDevices = {2};
    MatchWorld w(plan);
    w.start();
    ASSERT_TRUE(w.runUntil([&] { return w.allFinished(); }, 4 * 3600));
    w.run(3);
    std::string why;
    EXPECT_TRUE(w.turnBoardsAgree(&why)) << why;
    EXPECT_EQ(w.logCount("Ignored DiceRoll event"), 0);
    for (int i = 0; i < 2; ++i) {
        auto* dice = w.devices[i].realtime->checkedDice();
        ASSERT_NE(dice, nullptr);
        EXPECT_FALSE(dice->active());
        EXPECT_EQ(dice->record().kind, "unchecked");
        EXPECT_TRUE(dice->record().rolls.empty());
        EXPECT_FALSE(dice::verify(dice->record()).reason.empty());
    }
    EXPECT_EQ(w.devices[2].realtime->checkedDice(), nullptr);
}

// A player who leaves every decision to his turn timer, with the service's answers a round trip
// of more than the second the timer waits between rolling and moving: the pawn it moves is one
// lit for the value the service drew for that roll, never one still lit from the roll before,
// so every device keeps the same board and turn.
TEST(CheckedDice, TheTurnTimerMovesByTheDrawnValueWhenTheServiceAnswersSlowly) {
    auto plan = threeHumansAndABot();
    plan.latency = 0.7;
    plan.jitter = 0.3;
    MatchWorld w(plan);
    w.start();
    const int idle = w.deviceOf(0);
    ASSERT_GE(idle, 0);
    w.devices[idle].autoPlay = false;
    // "Can Move" is the timer moving a lit pawn a second after its roll.
    ASSERT_TRUE(w.runUntil([&] { return w.logCount("Can Move") >= 6 || w.allFinished(); }, 3 * 3600));
    w.run(10);
    std::string why;
    EXPECT_TRUE(w.turnBoardsAgree(&why)) << why;
    EXPECT_TRUE(w.boardsAgree());
    EXPECT_EQ(w.logCount("Ignored"), 0);
    std::set<int> current;
    for (int i = 0; i < static_cast<int>(w.devices.size()); ++i) current.insert(w.gui(i)->currentPlayerIndex);
    EXPECT_EQ(current.size(), 1u);
}

// A player who leaves in the middle keeps his part of the record; the service's seed reaches
// his device once the match is over for the others (not before: it would tell them nothing
// new, but it would tell him every roll still to come), and his part verifies.
TEST(CheckedDice, APlayerWhoLeftGetsTheSeedWhenTheMatchEnds) {
    MatchWorld w(threeHumansAndABot());
    w.start();
    const auto& leaver = w.devices[1];
    ASSERT_TRUE(w.runUntil([&] { return leaver.realtime->checkedDice()->record().rolls.size() >= 12; }, 3600));
    w.leave(1);
    w.run(30);
    const auto& record = leaver.realtime->checkedDice()->record();
    const auto rollsWhenLeaving = record.rolls.size();
    EXPECT_TRUE(record.serviceSeed.empty());
    ASSERT_TRUE(w.runUntil([&] { return w.allFinished(); }, 4 * 3600));
    w.run(3);
    EXPECT_FALSE(record.serviceSeed.empty());
    EXPECT_EQ(record.rolls.size(), rollsWhenLeaving);
    auto v = dice::verify(record);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_EQ(record.serviceSeed, w.devices[0].realtime->checkedDice()->record().serviceSeed);
}
