// Match setup across devices: the common player order, seats, prizes, home locks, the entry fee,
// the start wait and players who are gone before the match starts.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "match/GameFinishWindowController.h"
#include "match/PlayerAvatarController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"
#include "rules/LudoPawnController.h"

using namespace ludo;
using namespace ludo::test;

namespace {

// Plays match setup on several simulated devices and reads the results from each device's
// GameGUIController and GameManager. A test fills a MatchPlan, and building the MatchWorld
// connects the devices and seeds their shared state. start() then loads the scene on the devices
// that are not listed as late and returns once they have started or its limit passes. Late devices
// are already in the room, so a test can load them afterwards or make them leave first.
MatchPlan fourHumans() {
    MatchPlan plan;
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"d0", "d1", "d2", "d3"};
    plan.mode = MyGameMode::Master;
    return plan;
}

}  // namespace

TEST(MatchSetup, FourPlayersAreSeatedRoundTheBoardFromTheLocalPlayer) {
    MatchWorld w(fourHumans());
    w.start();
    // Player indexes need not match device indexes, so the device is looked up. deviceOf() reads
    // device 0's controller and gives -1 before its scene is loaded.
    const int d = w.deviceOf(2);
    ASSERT_GE(d, 0);
    auto* g = w.gui(d);
    EXPECT_EQ(g->myIndex, 2);
    // A seat is the player's distance from the local index, modulo 4: with local index 2, player 0
    // sits at (0 - 2 + 4) % 4 = 2.
    EXPECT_EQ(g->seatOf(2), 0);
    EXPECT_EQ(g->seatOf(3), 1);
    EXPECT_EQ(g->seatOf(0), 2);
    EXPECT_EQ(g->seatOf(1), 3);
    // Each seat's pawns belong to the player seated there, and the pawn press buttons of
    // seat 0 are the local player's.
    for (int p = 0; p < 4; ++p) {
        for (auto& pawn : g->playerObjects[p]->pawns) {
            ASSERT_TRUE(pawn);
            EXPECT_EQ(pawn->playerIndex, p);
        }
        EXPECT_EQ(g->playerObjects[p]->AvatarObject.get(), g->Players[g->seatOf(p)].get());
    }
    // Four fees of 100 make a pot of 400, split 300 to 100.
    EXPECT_EQ(g->firstPrizeText->text(), "300");
    EXPECT_EQ(g->secondPrizeText->text(), "100");
    EXPECT_TRUE(g->SecondPrizeObject->activeSelf());
    // Master mode: every home lock is shown and the shared flag is set.
    for (auto& p : g->playerObjects) EXPECT_TRUE(p->homeLockObjects->activeSelf());
    EXPECT_TRUE(w.manager(d).needToKillOpponentToEnterHome);
}

TEST(MatchSetup, TwoPlayerTableShowsOnePrizeAndChargesTheFee) {
    MatchPlan plan;
    // customize runs while the world is being built, so the record is in place before setup
    // charges the fee.
    plan.customize = [](GameManager& gm, int) { gm.myPlayerData = recordWith(1000, 0, 4, 0, 0); };
    MatchWorld w(plan);
    w.start();
    auto* g = w.gui(0);
    EXPECT_EQ(g->firstPrizeText->text(), "200");
    EXPECT_FALSE(g->SecondPrizeObject->activeSelf());
    // With the second prize hidden, the first one is expected in its place.
    EXPECT_EQ(g->firstPrizeObject->transform().position, g->SecondPrizeObject->transform().position);
    // Classic mode: no home locks.
    for (auto& p : g->playerObjects) EXPECT_FALSE(p->homeLockObjects->activeSelf());
    EXPECT_FALSE(w.manager(0).needToKillOpponentToEnterHome);
    auto& data = w.manager(0).myPlayerData;
    // The fee of 100 leaves 900 of the 1000 coins, and the match counts as the fifth played as
    // soon as it starts.
    EXPECT_EQ(data.GetCoins(), 900);
    EXPECT_EQ(data.GetPlayedGamesCount(), 5);
}

TEST(MatchSetup, BotsAreReadyAtOnceAndTheStartWaitsForTheHumans) {
    MatchPlan plan;
    plan.type = MyGameType::FourPlayer;
    plan.requiredPlayers = 4;
    plan.humans = {"early", "late"};
    plan.bots = 2;
    plan.lateDevices = {1};
    MatchWorld w(plan);
    w.start();
    w.run(3);
    auto* g = w.gui(0);
    // Local player and two bots: three of four.
    EXPECT_EQ(w.manager(0).readyPlayersCount, 3);
    EXPECT_FALSE(g->AllPlayersReady);
    w.loadScene(1);
    // gui(1) is null until the second scene has built its controller, hence the check before it is
    // used.
    ASSERT_TRUE(w.runUntil([&] { return g->AllPlayersReady && w.gui(1) && w.gui(1)->AllPlayersReady; }, 5));
    // Both devices must open with the same player, even though one loaded its scene seconds later.
    EXPECT_EQ(g->currentPlayerIndex, w.gui(1)->currentPlayerIndex);
}

TEST(MatchSetup, AnOpponentAlreadyGoneEndsATwoPlayerMatchAtOnce) {
    MatchPlan plan;
    plan.humans = {"stays", "gone"};
    plan.lateDevices = {1};
    plan.customize = [](GameManager& gm, int) { gm.myPlayerData = recordWith(1000, 50, 0, 2, 0); };
    MatchWorld w(plan);
    // The opponent leaves before any scene is loaded, and the second of run time lets the
    // departure reach the remaining device. Its setup therefore starts with the opponent already
    // absent.
    w.leave(1);
    w.run(1);
    w.start();
    auto* g = w.gui(0);
    EXPECT_TRUE(g->FinishWindowActive);
    ASSERT_EQ(w.placings(0), std::vector<std::string>{w.devices[0].id});
    auto& data = w.manager(0).myPlayerData;
    // 1000 coins less the fee of 100 plus the prize of 200 gives 1100. Earnings grow by the full
    // prize, from 50 to 250, without subtracting the fee.
    EXPECT_EQ(data.GetCoins(), 1000 - 100 + 200);
    EXPECT_EQ(data.GetTotalEarnings(), 250);
    EXPECT_EQ(data.GetTwoPlayerWins(), 3);
    // With two players the other index is 1 minus the local one.
    const int gone = 1 - g->myIndex;
    EXPECT_TRUE(g->frameOf(gone)->leftRoomObject->activeSelf());
    for (auto& pawn : g->playerObjects[gone]->pawns) EXPECT_FALSE(pawn->gameObject().activeSelf());
}

TEST(MatchSetup, OfflineMatchEndsAtOnceWithTheLocalPlayerFirst) {
    MatchPlan plan;
    plan.humans = {"solo"};
    plan.requiredPlayers = 2;
    plan.customize = [](GameManager& gm, int) { gm.offlineMode = true; };
    MatchWorld w(plan);
    w.leave(0);  // offline: no room at all
    w.run(0.5);
    w.start();
    auto* g = w.gui(0);
    // requiredPlayers is 2, but only the local player exists, so one player object is built and
    // nobody is left to play against.
    ASSERT_EQ(g->playerObjects.size(), 1u);
    EXPECT_TRUE(g->FinishWindowActive);
    EXPECT_EQ(w.placings(0), std::vector<std::string>{w.devices[0].id});
    EXPECT_EQ(g->GameFinishWindow->shownIds(), std::vector<std::string>{w.devices[0].id});
}

TEST(MatchSetup, APrivateRoomWaitsForEverySeatedPlayer) {
    MatchPlan plan;
    plan.type = MyGameType::Private;
    // The table allows four but only three are seated, so the start must depend on the players
    // present and not on requiredPlayers.
    plan.requiredPlayers = 4;
    plan.humans = {"p", "q", "late"};
    plan.lateDevices = {2};
    MatchWorld w(plan);
    // With autoPlay off no die or pawn is pressed, so the test looks at the waiting alone.
    for (auto& d : w.devices) d.autoPlay = false;
    w.start();
    w.run(2);
    EXPECT_FALSE(w.gui(0)->AllPlayersReady);
    EXPECT_FALSE(w.gui(1)->AllPlayersReady);
    w.loadScene(2);
    ASSERT_TRUE(w.runUntil([&] {
        for (int i = 0; i < 3; ++i)
            if (!w.gui(i) || !w.gui(i)->AllPlayersReady) return false;
        return true;
    }, 3));
}

namespace ludo::test {
namespace {

TEST(MatchSetup, ASeatedPlayerWhoNeverLoadsIsTreatedAsDepartedAfterThirtySeconds) {
    MatchPlan plan;
    plan.type = MyGameType::Private;
    plan.requiredPlayers = 4;
    plan.humans = {"p", "q", "never"};
    plan.lateDevices = {2};
    MatchWorld w(plan);
    w.start();
    // The run stops short of the timeout to show that both devices still wait. The next limit of 4
    // seconds then reaches past it.
    w.run(GameGUIController::ReadyTimeout - 2);
    EXPECT_FALSE(w.gui(0)->AllPlayersReady);
    EXPECT_FALSE(w.gui(1)->AllPlayersReady);
    ASSERT_TRUE(w.runUntil([&] { return w.gui(0)->AllPlayersReady && w.gui(1)->AllPlayersReady; }, 4));
    // All devices log into one capture, so a line from each of the two waiting devices makes at
    // least 2.
    EXPECT_GE(w.logCount("Player never ready, treated as departed: " + w.devices[2].id), 2);
    for (int d : {0, 1}) {
        auto* g = w.gui(d);
        const int gone = g->GetPlayerPosition(w.devices[2].id);
        ASSERT_GE(gone, 0);
        EXPECT_FALSE(g->frameOf(gone)->Active);
        EXPECT_EQ(g->ActivePlayersInRoom, 2);
    }
    // The two who came play the match to its end together and agree on every turn.
    w.run(60);
    EXPECT_FALSE(w.gui(0)->FinishWindowActive);
    // The absent device is still in the room and will never open a finish window, so allFinished()
    // could not become true while it stays. Leaving also takes it out of turnBoardsAgree(), where
    // its empty turn list would count as a difference.
    w.leave(2);
    ASSERT_TRUE(w.runUntil([&] { return w.allFinished(); }, 5000));
    std::string why;
    EXPECT_TRUE(w.turnBoardsAgree(&why)) << why;
    // Two empty turn lists would also agree, so this makes sure that turns were really recorded.
    EXPECT_GT(w.devices[0].turnBoards.size(), 3u);
}

TEST(MatchSetup, AnUnreadableCoinBalanceAbandonsTheFeeAndThePrizeInsteadOfEndingTheProgram) {
    MatchPlan plan;
    plan.humans = {"stays", "gone"};
    plan.lateDevices = {1};
    plan.customize = [](GameManager& gm, int) {
        // The record starts out valid, then its coin text is replaced by one that is not an
        // integer.
        gm.myPlayerData = recordWith(1000, 50, 4, 2, 0);
        (*gm.myPlayerData.data)[std::string(MyPlayerData::CoinsKey)].value = "12 coins";
    };
    MatchWorld w(plan);
    w.leave(1);
    w.run(1);
    w.start();
    EXPECT_TRUE(w.gui(0)->FinishWindowActive);
    auto& data = w.manager(0).myPlayerData;
    // The unreadable text must stay as it was. The win count stays at 2 and the played count at 4,
    // because each update is given up as a whole and not only its coin part.
    EXPECT_EQ(data.value(MyPlayerData::CoinsKey), std::optional<std::string>("12 coins"));
    EXPECT_EQ(data.GetTwoPlayerWins(), 2);
    EXPECT_EQ(data.GetPlayedGamesCount(), 4);
    // The fee and the prize are separate updates, so each reports the bad value once.
    EXPECT_EQ(w.logCount("Entry fee abandoned: player record holds no decimal integer under \"Coins\""), 1);
    EXPECT_EQ(w.logCount("Prize abandoned: player record holds no decimal integer under \"Coins\""), 1);
}

}  // namespace
}  // namespace ludo::test
