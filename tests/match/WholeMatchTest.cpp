// Whole matches across devices: every device must reach the finish window with the same boards
// at every turn change and the same placings.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "match/PlayerAvatarController.h"
#include "platform/engine/Text.h"

using namespace ludo;
using namespace ludo::test;

namespace {

void expectConsistentFinish(MatchWorld& w) {
    ASSERT_TRUE(w.runUntil([&] { return w.allFinished(); }, 4 * 3600)) << "match did not finish";
    w.run(3);
    std::string why;
    EXPECT_TRUE(w.turnBoardsAgree(&why)) << why;
    EXPECT_TRUE(w.boardsAgree());
    auto placings = w.placings(0);
    EXPECT_EQ(static_cast<int>(placings.size()), static_cast<int>(w.gui(0)->playerObjects.size()));
    for (int i = 1; i < static_cast<int>(w.devices.size()); ++i) EXPECT_EQ(w.placings(i), placings) << i;
}

}  // namespace

TEST(WholeMatch, TwoHumansPlayToTheFinishOnBothDevices) {
    MatchPlan plan;
    plan.humans = {"B7", "A3"};
    MatchWorld w(plan);
    w.start();
    // Both devices hold the same list, in id order; each sees the other opposite.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(w.gui(i)->playerObjects.size(), 2u);
        EXPECT_LT(seating::compareIds(w.gui(i)->playerObjects[0]->id, w.gui(i)->playerObjects[1]->id), 0);
        EXPECT_EQ(w.gui(i)->playerObjects[0]->id, w.gui(1 - i)->playerObjects[0]->id);
        EXPECT_EQ(w.gui(i)->playerObjects[w.gui(i)->myIndex]->id, w.devices[i].id);
        EXPECT_EQ(w.gui(i)->seatOf(1 - w.gui(i)->myIndex), 2);
    }
    expectConsistentFinish(w);
}

TEST(WholeMatch, FourPlayersWithTwoBotsPlayToTheFinish) {
    MatchPlan plan;
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"H1", "H2"};
    plan.bots = 2;
    plan.firstPlayer = 2;
    plan.mode = MyGameMode::Quick;
    MatchWorld w(plan);
    w.start();
    expectConsistentFinish(w);
}

TEST(WholeMatch, ThreePlayersOfAPrivateRoomAgreeOnEveryBoard) {
    // Three seats of four: each device leaves free the seat between the last player and the
    // first, so every device sees the same start squares relative to each other.
    MatchPlan plan;
    plan.type = MyGameType::Private;
    plan.requiredPlayers = 4;
    plan.humans = {"p", "q", "r"};
    plan.mode = MyGameMode::Master;
    MatchWorld w(plan);
    w.start();
    EXPECT_EQ(w.gui(0)->firstPrizeText->text(), "200");
    EXPECT_EQ(w.gui(0)->secondPrizeText->text(), "100");
    expectConsistentFinish(w);
}

TEST(WholeMatch, DevicesWithDifferentFrameStepsStillAgree) {
    MatchPlan plan;
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"fast", "slow", "odd"};
    plan.bots = 1;
    plan.mode = MyGameMode::Master;
    plan.steps = {0.02f, 0.25f, 0.07f};
    plan.latency = 0.08;
    plan.jitter = 0.15;
    MatchWorld w(plan);
    w.start();
    expectConsistentFinish(w);
}
