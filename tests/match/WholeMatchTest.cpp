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
    MatchSpec spec;
    spec.humans = {"B7", "A3"};
    MatchWorld w(spec);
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
    MatchSpec spec;
    spec.type = MyGameType::FourPlayer;
    spec.requiredPlayers = 4;
    spec.humans = {"H1", "H2"};
    spec.bots = 2;
    spec.firstPlayer = 2;
    spec.mode = MyGameMode::Quick;
    MatchWorld w(spec);
    w.start();
    expectConsistentFinish(w);
}

TEST(WholeMatch, ThreePlayersOfAPrivateRoomAgreeOnEveryBoard) {
    // Three seats of four: each device leaves free the seat between the last player and the
    // first, so every device sees the same start squares relative to each other.
    MatchSpec spec;
    spec.type = MyGameType::Private;
    spec.requiredPlayers = 4;
    spec.humans = {"p", "q", "r"};
    spec.mode = MyGameMode::Master;
    MatchWorld w(spec);
    w.start();
    EXPECT_EQ(w.gui(0)->firstPrizeText->text(), "200");
    EXPECT_EQ(w.gui(0)->secondPrizeText->text(), "100");
    expectConsistentFinish(w);
}

TEST(WholeMatch, DevicesWithDifferentFrameStepsStillAgree) {
    MatchSpec spec;
    spec.type = MyGameType::FourPlayer;
    spec.requiredPlayers = 4;
    spec.humans = {"fast", "slow", "odd"};
    spec.bots = 1;
    spec.mode = MyGameMode::Master;
    spec.steps = {0.02f, 0.25f, 0.07f};
    spec.latency = 0.08;
    spec.jitter = 0.15;
    MatchWorld w(spec);
    w.start();
    expectConsistentFinish(w);
}
