// What happens where a move ends: captures, joints, protected squares, home arrival and whether
// the turn goes on, played through roll evaluation and the real walk on a small shared board.
// Routes: 0..5 track, 6..11 home column. Player 1 starts on player 0's position 4, so player 0's
// positions 4 and 5 are player 1's 0 and 1, and player 0's 0 and 1 are player 1's 4 and 5.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "config/EnumPhoton.h"
#include "base/Log.h"

namespace ludo {
namespace {

using testing::MiniBoard;
using testing::MiniBoardOptions;

MiniBoardOptions shared(MyGameMode mode, std::set<int> protectedTrack = {}) {
    MiniBoardOptions o;
    o.trackLength = 8;
    o.offset = 4;
    o.protectedTrack = std::move(protectedTrack);
    o.mode = mode;
    return o;
}

struct CaptureCase {
    const char* name;
    MyGameMode mode;
    int opponents;       // opponent pawns standing on player 0's position 4
    bool opponentsJoined;
    bool moverJoined;    // player 0 moves a joint from position 2 (else a single)
    bool protectedSquare;
    int captured;        // opponent pawns sent home
};

TEST(LudoPawnController, CapturesTable) {
    const CaptureCase cases[] = {
        {"classic single is captured", MyGameMode::Classic, 1, false, false, false, 1},
        {"classic two of one opponent are safe", MyGameMode::Classic, 2, false, false, false, 0},
        {"master single is captured", MyGameMode::Master, 1, false, false, false, 1},
        {"master joint is captured whole by a joint", MyGameMode::Master, 2, true, true, false, 2},
        {"nobody is captured on a protected square", MyGameMode::Classic, 1, false, false, true, 0},
    };
    for (const auto& c : cases) {
        MiniBoard b(shared(c.mode, c.protectedSquare ? std::set<int>{4} : std::set<int>{}));
        for (int k = 0; k < c.opponents; ++k) b.place(1, k, 0);
        if (c.opponentsJoined) b.join(1, 0, 1);
        b.place(0, 0, 2);
        if (c.moverJoined) b.place(0, 1, 2), b.join(0, 0, 1);
        b.controller->HighlightPawnsToMove(1, c.moverJoined ? 4 : 2);
        b.advance(2.0);

        int home = 0;
        for (int k = 0; k < c.opponents; ++k) home += b.pawn(1, k).currentPosition == -1;
        EXPECT_EQ(home, c.captured) << c.name;
        EXPECT_EQ(b.pawn(0, 0).currentPosition, 4) << c.name;
        const auto& sq = b.square(0, 4);
        EXPECT_EQ(static_cast<int>(sq.pawns.size()), (c.moverJoined ? 2 : 1) + c.opponents - c.captured) << c.name;
        for (int k = 0; k < c.opponents; ++k)
            EXPECT_EQ(sq.contains(b.pawn(1, k)), b.pawn(1, k).currentPosition != -1) << c.name;
        // A capture earns a roll and opens the home column; otherwise the turn passes.
        EXPECT_EQ(b.players[0]->canEnterHome, c.captured > 0) << c.name;
        EXPECT_EQ(b.players[0]->homeLockObjects->activeSelf(), c.captured == 0) << c.name;
        EXPECT_EQ(b.gui->turnSounds, c.captured > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(b.gui->finishTurns, c.captured > 0 ? 0 : 1) << c.name;
    }
}

TEST(LudoPawnController, MovedPawnIsAnnouncedWithTheFullValue) {
    MiniBoard b(shared(MyGameMode::Master));
    b.place(0, 0, 1), b.place(0, 1, 1), b.join(0, 0, 1);
    b.controller->HighlightPawnsToMove(1, 4);
    ASSERT_EQ(b.channel->raised.size(), 1u);
    EXPECT_EQ(b.channel->raised[0].code, code(EnumGame::PawnMove));
    // The pair's non-main pawn is named, with the value as rolled.
    EXPECT_EQ(std::get<std::string>(b.channel->raised[0].payload), "0;0;4");
    b.advance(1.0);
    EXPECT_EQ(b.positions(0), (std::vector<int>{3, 3, -1, -1}));
    EXPECT_TRUE(b.pawn(0, 0).inJoint());
}

TEST(LudoPawnController, JointOnProtectedSquareSplitsAndTheTurnGoesOnOnce) {
    // Pressing either pawn of the pair: the two walks then finish in either order.
    for (int pressed : {0, 1}) {
        MiniBoard b(shared(MyGameMode::Master, {3}));
        b.place(0, 0, 1), b.place(0, 1, 1), b.join(0, 0, 1);
        b.place(0, 2, 2);  // a second choice, so the pawn is pressed rather than moved for us
        b.controller->HighlightPawnsToMove(1, 4);
        ASSERT_TRUE(b.pawn(0, pressed).isHighlighted());
        b.pawn(0, pressed).MakeMove();
        b.advance(3.0);
        for (int k : {0, 1}) {
            EXPECT_EQ(b.pawn(0, k).currentPosition, 3) << pressed;
            EXPECT_FALSE(b.pawn(0, k).inJoint()) << pressed;
            EXPECT_FALSE(b.pawn(0, k).mainInJoint) << pressed;
            EXPECT_TRUE(b.square(0, 3).contains(b.pawn(0, k))) << pressed;
        }
        EXPECT_EQ(b.gui->finishTurns, 1) << "pressed " << pressed;
        EXPECT_EQ(b.gui->turnSounds, 0) << "pressed " << pressed;
    }
}

struct HomeCase {
    const char* name;
    MyGameMode mode;
    int alreadyHome;
    bool finishes;
};

TEST(LudoPawnController, HomeArrivalTable) {
    const HomeCase cases[] = {
        {"quick: the first pawn home finishes", MyGameMode::Quick, 0, true},
        {"classic: a pawn home earns a roll", MyGameMode::Classic, 0, false},
        {"classic: the fourth pawn home finishes", MyGameMode::Classic, 3, true},
        {"master: the fourth pawn home finishes", MyGameMode::Master, 3, true},
    };
    for (const auto& c : cases) {
        MiniBoard b(shared(c.mode));
        for (int k = 1; k <= c.alreadyHome; ++k) b.place(0, k, 11);
        b.players[0]->finishedPawns = c.alreadyHome;
        b.place(0, 0, 9);
        b.controller->HighlightPawnsToMove(1, 2);
        b.advance(2.0);
        EXPECT_EQ(b.pawn(0, 0).currentPosition, 11) << c.name;
        EXPECT_EQ(b.players[0]->finishedPawns, c.alreadyHome + 1) << c.name;
        EXPECT_EQ(b.gui->finishedGames, c.finishes ? 1 : 0) << c.name;
        EXPECT_EQ(b.gui->turnSounds, c.finishes ? 0 : 1) << c.name;  // the extra roll
        EXPECT_EQ(b.gui->finishTurns, 0) << c.name;
        // Pawns at home never form joints, so the rest can still get there.
        EXPECT_FALSE(b.pawn(0, 0).inJoint()) << c.name;
    }
}

TEST(LudoPawnController, MasterPawnsAtHomeNeverBlockTheRest) {
    // Two own pawns on one square form a joint in Master, but not on the home square: there a
    // joint would stop the other two pawns for good, and the player could never finish.
    MiniBoard b(shared(MyGameMode::Master));
    b.place(0, 1, 11);
    b.players[0]->finishedPawns = 1;
    b.place(0, 0, 9);
    b.controller->HighlightPawnsToMove(1, 2);
    b.advance(2.0);
    EXPECT_FALSE(b.pawn(0, 0).inJoint());
    b.place(0, 2, 10);
    EXPECT_TRUE(b.pawn(0, 2).canMove(1));

    // A joint walking home splits there, and both of its pawns count as arrived.
    MiniBoard pair(shared(MyGameMode::Master));
    pair.place(0, 0, 9), pair.place(0, 1, 9), pair.join(0, 0, 1);
    pair.players[0]->finishedPawns = 2;
    pair.controller->HighlightPawnsToMove(1, 4);
    pair.advance(2.0);
    EXPECT_EQ(pair.positions(0), (std::vector<int>{11, 11, -1, -1}));
    EXPECT_FALSE(pair.pawn(0, 0).inJoint() || pair.pawn(0, 1).inJoint());
    EXPECT_EQ(pair.players[0]->finishedPawns, 4);
    EXPECT_EQ(pair.gui->finishedGames, 1);
}

TEST(LudoPawnController, RemoteMoveReplaysWithoutTakingTheTurn) {
    MiniBoard b(shared(MyGameMode::Classic));
    b.place(1, 0, 9);
    b.place(0, 0, 0);  // player 0's position 0 is player 1's position 4
    b.setTurn(1);
    b.channel->deliver(code(EnumGame::PawnMove), std::string("0;1;2"));
    b.advance(2.0);
    EXPECT_EQ(b.pawn(1, 0).currentPosition, 11);
    EXPECT_EQ(b.players[1]->finishedPawns, 0);  // counted by the mover's own device
    EXPECT_TRUE(b.channel->raised.empty());
    EXPECT_EQ(b.gui->finishTurns + b.gui->finishedGames + b.gui->turnSounds, 0);
    EXPECT_GE(b.gui->restarts, 1);

    // A remote capture happens here too: it is derived, never sent.
    b.place(1, 1, 2);
    b.channel->deliver(code(EnumGame::PawnMove), std::string("1;1;2"));
    b.advance(2.0);
    EXPECT_EQ(b.pawn(0, 0).currentPosition, -1);
    EXPECT_TRUE(b.players[1]->canEnterHome);
    EXPECT_EQ(b.gui->finishTurns + b.gui->turnSounds, 0);
}

TEST(LudoPawnController, SharingLayout) {
    MiniBoard b(shared(MyGameMode::Classic));
    b.place(0, 0, 2);
    b.pawn(0, 0).RepositionPawns(1, 2);
    const Vec2 centre = b.square(0, 2).transform().position;
    EXPECT_EQ(b.pawn(0, 0).transform().position, centre);
    EXPECT_FLOAT_EQ(b.pawn(0, 0).transform().scale.x, 1.0f);

    // Player 0 is local: his pawns come last, the others before them newest first.
    b.place(0, 1, 2);
    b.place(1, 0, 6), b.square(0, 2).AddPawn(b.pawn(1, 0));  // stands on the shared square too
    b.place(1, 1, 6), b.square(0, 2).AddPawn(b.pawn(1, 1));
    auto& sq = b.square(0, 2);
    sq.RemovePawn(b.pawn(1, 0)), sq.RemovePawn(b.pawn(1, 1));
    sq.pawns.clear();
    for (auto* p : {&b.pawn(0, 0), &b.pawn(1, 0), &b.pawn(0, 1), &b.pawn(1, 1)}) sq.AddPawn(*p);
    b.pawn(0, 0).RepositionPawns(4, 2);
    const std::pair<LudoPawnController*, float> expected[] = {
        {&b.pawn(1, 1), -7.5f}, {&b.pawn(1, 0), -2.5f}, {&b.pawn(0, 0), 2.5f}, {&b.pawn(0, 1), 7.5f}};
    for (auto [pawn, offset] : expected) {
        EXPECT_FLOAT_EQ(pawn->transform().position.x, centre.x + offset);
        EXPECT_FLOAT_EQ(pawn->transform().scale.x, 0.85f);
    }
    // The last of the order is drawn on top.
    EXPECT_GT(b.pawn(0, 1).gameObject().siblingIndex(), b.pawn(1, 1).gameObject().siblingIndex());
}

}  // namespace
}  // namespace ludo
