// Roll evaluation and the turn around it: sixes, automatic moves, passing, the dice cues, and
// replayed events including malformed ones.
#include <gtest/gtest.h>

#include <functional>

#include "RulesFixture.h"
#include "config/EnumPhoton.h"
#include "config/StaticStrings.h"
#include "base/Log.h"

namespace ludo {
namespace {

using testing::MiniBoard;
using testing::MiniBoardOptions;

TEST(LudoGameController, ThirdSixPassesTheTurnAfterOneSecond) {
    MiniBoard b;
    b.controller->setMyTurn();
    b.controller->HighlightPawnsToMove(1, 6);
    EXPECT_TRUE(b.controller->nextShotPossible);
    EXPECT_TRUE(b.pawn(0, 0).isHighlighted());  // four pawns in base: a choice, so nothing moves
    b.controller->Unhighlight();
    b.controller->HighlightPawnsToMove(1, 6);
    EXPECT_TRUE(b.controller->nextShotPossible);
    b.controller->Unhighlight();
    b.controller->HighlightPawnsToMove(1, 6);
    EXPECT_FALSE(b.controller->nextShotPossible);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(b.pawn(0, k).isHighlighted());
    EXPECT_EQ(b.gui->pauses, 0);  // the timer keeps running
    b.advance(0.95);
    EXPECT_EQ(b.gui->finishTurns, 0);
    b.advance(0.1);
    EXPECT_EQ(b.gui->finishTurns, 1);
    EXPECT_EQ(b.positions(0), (std::vector<int>{-1, -1, -1, -1}));
}

TEST(LudoGameController, SixesCountRestartsOnOtherValuesAndNewTurns) {
    MiniBoard b;
    b.place(0, 0, 0);
    b.controller->setMyTurn();
    b.controller->HighlightPawnsToMove(1, 6);
    b.controller->Unhighlight();
    b.controller->HighlightPawnsToMove(1, 6);
    EXPECT_EQ(b.controller->SixStepsCount, 2);
    b.controller->Unhighlight();
    b.controller->HighlightPawnsToMove(1, 3);  // one legal pawn: it walks at once
    EXPECT_EQ(b.controller->SixStepsCount, 0);
    EXPECT_FALSE(b.controller->nextShotPossible);
    b.advance(3.0);
    b.controller->HighlightPawnsToMove(1, 6);
    b.controller->setOpponentTurn();
    EXPECT_EQ(b.controller->SixStepsCount, 0);
    b.controller->setMyTurn();
    b.controller->HighlightPawnsToMove(1, 6);
    b.controller->HighlightPawnsToMove(1, 6);
    EXPECT_TRUE(b.controller->nextShotPossible);  // two sixes of the new turn, not four
}

TEST(LudoGameController, NoLegalPawnPausesAndPasses) {
    MiniBoard b;
    b.controller->HighlightPawnsToMove(1, 3);
    EXPECT_EQ(b.gui->pauses, 1);
    b.advance(1.05);
    EXPECT_EQ(b.gui->finishTurns, 1);
    EXPECT_TRUE(b.channel->raised.empty());
}

// A seat's player leaving passes his turn on at once; the turn end his roll had set off a
// second earlier must not then end the next player's turn as well.
TEST(LudoGameController, ADelayedTurnEndIsDroppedOnceItsTurnHasPassed) {
    MiniBoard b;
    b.controller->HighlightPawnsToMove(1, 3);
    b.advance(0.5);
    b.setTurn(1);
    ++b.gui->turns;
    b.advance(1.0);
    EXPECT_EQ(b.gui->finishTurns, 0);
}

TEST(LudoGameController, SingleLegalPawnMovesWithoutPressAndChoicesWait) {
    MiniBoard b;
    b.place(0, 0, 0);
    b.place(0, 1, 2);
    GameManager::Instance().diceShot = false;
    b.controller->HighlightPawnsToMove(1, 3);
    EXPECT_TRUE(b.pawn(0, 0).isHighlighted() && b.pawn(0, 1).isHighlighted());
    EXPECT_TRUE(b.channel->raised.empty());
    b.advance(5.0);
    EXPECT_TRUE(b.channel->raised.empty());  // still waiting for the press
    // Pressing goes through the pawn's button, which only a highlighted pawn answers.
    EXPECT_FALSE(b.pawn(0, 2).gameObject().getComponent<Button>()->click());
    EXPECT_TRUE(b.pawn(0, 1).gameObject().getComponent<Button>()->click());
    EXPECT_TRUE(GameManager::Instance().diceShot);
    EXPECT_FALSE(b.pawn(0, 0).isHighlighted());
    ASSERT_EQ(b.channel->raised.size(), 1u);
    EXPECT_EQ(std::get<std::string>(b.channel->raised[0].payload), "1;0;3");
    b.advance(2.0);
    EXPECT_EQ(b.positions(0), (std::vector<int>{0, 5, -1, -1}));
    EXPECT_EQ(b.gui->finishTurns, 1);
}

TEST(LudoGameController, ANewRollReplacesTheChoice) {
    // The turn timer rolls again for a player who rolled and waited: pawns lit for the first
    // value must not stay lit for the second.
    MiniBoard b;
    b.place(0, 0, 0);
    b.place(0, 1, 2);
    b.controller->HighlightPawnsToMove(1, 6);  // base pawns and the board pawns
    EXPECT_TRUE(b.pawn(0, 2).isHighlighted());
    b.controller->HighlightPawnsToMove(1, 3);
    EXPECT_FALSE(b.pawn(0, 2).isHighlighted());
    EXPECT_FALSE(b.pawn(0, 3).isHighlighted());
    EXPECT_TRUE(b.pawn(0, 0).isHighlighted() && b.pawn(0, 1).isHighlighted());
}

TEST(GameDiceController, LocalRollIsSentAndShown) {
    MiniBoard b;
    auto& die = *b.players[0]->dice;
    b.controller->setMyTurn();
    ASSERT_TRUE(die.button->interactable());
    EXPECT_TRUE(die.arrowObject->activeSelf());
    EXPECT_FALSE(die.notInteractable->activeSelf());
    EXPECT_TRUE(die.button->click());
    EXPECT_FALSE(die.button->interactable());
    ASSERT_EQ(b.channel->raised.size(), 1u);
    EXPECT_EQ(b.channel->raised[0].code, code(EnumGame::DiceRoll));
    EXPECT_EQ(std::get<std::string>(b.channel->raised[0].payload), std::to_string(die.steps) + ";0");
    b.controller->setOpponentTurn();
    EXPECT_TRUE(die.notInteractable->activeSelf());
    EXPECT_FALSE(die.arrowObject->activeSelf());
}

TEST(GameDiceController, VibrationFollowsThePreference) {
    for (int stored : {0, 1}) {
        MiniBoard b;
        b.device().preferences().setInt(StaticStrings::VibrationsKey, stored);
        LogCapture cap;
        b.controller->setMyTurn();
        EXPECT_EQ(b.device().recorders().vibrations->count, stored == 0 ? 1 : 0);
        EXPECT_EQ(cap.count("Vibrations OFF"), stored);
        EXPECT_EQ(b.gui->turnSounds, 1);  // sound and arrow either way
        EXPECT_TRUE(b.players[0]->dice->arrowObject->activeSelf());
    }
}

TEST(GameDiceController, RemoteRollOnlyAnimates) {
    MiniBoard b;
    b.place(1, 0, 0);
    b.setTurn(1);
    b.channel->deliver(code(EnumGame::DiceRoll), std::string("4;1"));
    b.advance(1.0);
    EXPECT_EQ(b.players[1]->dice->steps, 4);
    EXPECT_EQ(b.gui->pauses, 1);
    EXPECT_FALSE(b.pawn(1, 0).isHighlighted());
    EXPECT_EQ(b.pawn(1, 0).currentPosition, 0);
}

TEST(LudoGameController, MalformedEventsAreIgnoredWithOneLine) {
    const std::pair<int, EventPayload> bad[] = {
        {50, std::monostate{}}, {50, 6}, {50, std::string("6")}, {50, std::string("x;1")},
        {50, std::string("0;1")}, {50, std::string("7;1")}, {50, std::string("6;2")}, {50, std::string("6;-1")},
        {51, std::string("0;1")}, {51, std::string("0;1;x")}, {51, std::string("4;1;2")},
        {51, std::string("0;9;2")}, {51, std::string("0;1;0")}, {51, std::string("0;1;7")},
        {51, std::string("0;1;5")},  // well formed, but that pawn cannot move 5 on this board
        {51, 12},
    };
    for (const auto& [eventCode, payload] : bad) {
        MiniBoard b;
        b.place(1, 0, 9);
        b.setTurn(1);
        LogCapture cap;
        b.channel->deliver(eventCode, payload);
        b.advance(1.0);
        EXPECT_EQ(cap.count("Ignored"), 1) << eventCode;
        EXPECT_EQ(b.positions(1), (std::vector<int>{9, -1, -1, -1})) << eventCode;
        EXPECT_EQ(b.gui->pauses, 0) << eventCode;
    }
}

TEST(LudoGameController, SenderCheckRefusesEventsOfOtherSeats) {
    MiniBoard b;
    b.place(1, 0, 0);
    b.setTurn(1);
    b.controller->senderCheck = [](const RealtimeEvent& e, int player) { return e.sender == 10 + player; };
    b.channel->deliver(code(EnumGame::PawnMove), std::string("0;1;2"), /*sender*/ 10);
    b.advance(1.0);
    EXPECT_EQ(b.pawn(1, 0).currentPosition, 0);
    b.channel->deliver(code(EnumGame::PawnMove), std::string("0;1;2"), /*sender*/ 11);
    b.advance(1.0);
    EXPECT_EQ(b.pawn(1, 0).currentPosition, 2);
}

TEST(LudoGameController, EventsWaitForTheBoardToComeToRest) {
    // A second move arriving while the first still walks is played after it, from where the
    // first ended, so a burst of events gives the same board as a slow trickle.
    MiniBoard b;
    b.place(1, 0, 0);
    b.setTurn(1);
    b.channel->deliver(code(EnumGame::PawnMove), std::string("0;1;3"));
    b.channel->deliver(code(EnumGame::PawnMove), std::string("0;1;2"));
    EXPECT_FALSE(b.controller->boardAtRest());
    b.advance(2.0);
    EXPECT_TRUE(b.controller->boardAtRest());
    EXPECT_EQ(b.pawn(1, 0).currentPosition, 5);
    EXPECT_TRUE(b.square(1, 5).contains(b.pawn(1, 0)));
    EXPECT_EQ(b.square(1, 3).pawns.size(), 0u);
}

TEST(LudoGameController, APlayerWhoCanNeverMoveGetsHisHomeColumnOpened) {
    // Three players in Master; routes 0..10 track, 11..16 home column; player 1's position r
    // is player 0's 4 + r. No one has captured. In the first case player 0's four pawns stand
    // as two joints on his last track square (track 10): no die value moves them, nor would
    // one with the others' pawns gone, and they stop everyone else on the way round. Player 1
    // can still shuffle behind them, so the board is not frozen as a whole; yet player 0 could
    // never capture to open his column, and the match could never end.
    struct Case {
        const char* name;
        std::function<void(MiniBoard&)> setUp;
        bool opened;
    };
    const Case cases[] = {
        {"parked blockade",
         [](MiniBoard& b) {
             b.place(0, 0, 10), b.place(0, 1, 10), b.join(0, 0, 1);
             b.place(0, 2, 10), b.place(0, 3, 10), b.join(0, 2, 3);
         },
         true},
        // A pawn in base leaves on a 6 and may still capture.
        {"a pawn still in base",
         [](MiniBoard& b) {
             b.place(0, 0, 10), b.place(0, 1, 10), b.join(0, 0, 1);
             b.place(0, 2, 10);
         },
         false},
        // Parked single pawns block nobody: he waits to be captured, as in Quick.
        {"singles parked",
         [](MiniBoard& b) {
             for (int k = 0; k < 4; ++k) b.place(0, k, 10);
         },
         false},
        // Held up only by another player's joint, which may yet move on.
        {"behind an opponent's blockade",
         [](MiniBoard& b) {
             for (int k = 0; k < 4; ++k) b.place(0, k, 3);
             b.place(1, 2, 0), b.place(1, 3, 0), b.join(1, 2, 3);
         },
         false},
    };
    for (const auto& c : cases) {
        MiniBoardOptions o;
        o.players = 3;
        o.trackLength = 12;
        o.offset = 4;
        o.routeTrack = 11;
        o.mode = MyGameMode::Master;
        o.needToKill = true;
        MiniBoard b(o);
        c.setUp(b);
        b.place(1, 0, 3);
        EXPECT_TRUE(b.pawn(1, 0).canMove(2, true)) << c.name;
        for (int v = 1; v <= 6; ++v)
            for (int k = 0; k < 4; ++k) {
                if (b.pawn(0, k).isOnBoard) {
                    EXPECT_FALSE(b.pawn(0, k).canMove(v, true)) << c.name << " " << v;
                }
            }
        b.controller->liftHomeLocksIfStuck([](int) { return true; });
        b.advance(0.1);
        EXPECT_EQ(b.players[0]->canEnterHome, c.opened) << c.name;
        EXPECT_EQ(b.players[0]->homeLockObjects->activeSelf(), !c.opened) << c.name;
        // Opened, his joint walks half of an even value into the column.
        EXPECT_EQ(b.pawn(0, 0).canMove(2, true), c.opened) << c.name;
        // Only the one who can never move: the others still have to capture.
        EXPECT_FALSE(b.players[1]->canEnterHome) << c.name;
        EXPECT_FALSE(b.players[2]->canEnterHome) << c.name;
    }
}

TEST(LudoGameController, CheckShotIsRefused) {
    MiniBoard b;
    EXPECT_THROW(b.controller->CheckShot(), std::logic_error);
}

}  // namespace
}  // namespace ludo
