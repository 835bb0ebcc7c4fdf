// Whether a pawn may move: base, joints, blockades at and before the destination, exact landing
// and the capture needed before the home column, on a small board of twelve-entry routes
// (0..5 shared track, 6..11 home column, 11 home). Legality reads only who stands where, so
// opponent pawns are put straight onto player 0's squares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "RulesFixture.h"
#include "base/Log.h"

namespace ludo {
namespace {

using testing::MiniBoard;
using testing::MiniBoardOptions;

struct LegalityCase {
    const char* name;
    std::function<void(MiniBoard&)> setup;  // pawn 0 of player 0 is the one asked
    int steps;
    bool legal;
    bool needToKill = false;
    bool canEnterHome = false;
};

// An opponent pawn at rest on player 0's route position.
void opponentAt(MiniBoard& b, int k, int position) {
    auto& p = b.pawn(1, k);
    p.currentPosition = 0;
    p.isOnBoard = true;
    b.square(0, position).AddPawn(p);
}

const LegalityCase kCases[] = {
    {"base with 6", [](MiniBoard&) {}, 6, true},
    {"base with 5", [](MiniBoard&) {}, 5, false},
    {"base with 1", [](MiniBoard&) {}, 1, false},
    {"base with 6 onto an opponent joint on the start square",
     [](MiniBoard& b) { opponentAt(b, 0, 0), opponentAt(b, 1, 0), b.join(1, 0, 1); }, 6, true},
    {"joint with odd value", [](MiniBoard& b) { b.place(0, 0, 1), b.place(0, 1, 1), b.join(0, 0, 1); }, 3, false},
    {"joint with 4 walks 2", [](MiniBoard& b) { b.place(0, 0, 1), b.place(0, 1, 1), b.join(0, 0, 1); }, 4, true},
    {"joint with 6 walks 3 to the last track square",
     [](MiniBoard& b) { b.place(0, 0, 2), b.place(0, 1, 2), b.join(0, 0, 1); }, 6, true},
    {"single onto opponent joint",
     [](MiniBoard& b) { b.place(0, 0, 0), opponentAt(b, 0, 3), opponentAt(b, 1, 3), b.join(1, 0, 1); }, 3, false},
    {"single onto own joint",
     [](MiniBoard& b) { b.place(0, 0, 0), b.place(0, 1, 3), b.place(0, 2, 3), b.join(0, 1, 2); }, 3, false},
    {"single passing opponent joint",
     [](MiniBoard& b) { b.place(0, 0, 0), opponentAt(b, 0, 2), opponentAt(b, 1, 2), b.join(1, 0, 1); }, 4, false},
    {"single passing own joint",
     [](MiniBoard& b) { b.place(0, 0, 0), b.place(0, 1, 2), b.place(0, 2, 2), b.join(0, 1, 2); }, 4, false},
    {"single passing two opponent singles",
     [](MiniBoard& b) { b.place(0, 0, 0), opponentAt(b, 0, 2), opponentAt(b, 1, 2); }, 4, true},
    {"joint onto opponent joint past another blockade",
     [](MiniBoard& b) {
         b.place(0, 0, 0), b.place(0, 1, 0), b.join(0, 0, 1);
         opponentAt(b, 0, 1), opponentAt(b, 1, 1), b.join(1, 0, 1);
         opponentAt(b, 2, 2), opponentAt(b, 3, 2), b.join(1, 2, 3);
     },
     4, true},
    {"joint onto own joint",
     [](MiniBoard& b) { b.place(0, 0, 0), b.place(0, 1, 0), b.join(0, 0, 1), b.place(0, 2, 2), b.place(0, 3, 2), b.join(0, 2, 3); },
     4, false},
    {"two before home with 1", [](MiniBoard& b) { b.place(0, 0, 9); }, 1, true},
    {"two before home with 2 lands exactly", [](MiniBoard& b) { b.place(0, 0, 9); }, 2, true},
    {"two before home with 3 overshoots", [](MiniBoard& b) { b.place(0, 0, 9); }, 3, false},
    {"two before home with 6 overshoots", [](MiniBoard& b) { b.place(0, 0, 9); }, 6, false},
    {"on the home square", [](MiniBoard& b) { b.place(0, 0, 11); }, 1, false},
    {"into home column before a capture", [](MiniBoard& b) { b.place(0, 0, 4); }, 3, false, true, false},
    {"into home column after a capture", [](MiniBoard& b) { b.place(0, 0, 4); }, 3, true, true, true},
    {"into home column without the capture rule", [](MiniBoard& b) { b.place(0, 0, 4); }, 3, true, false, false},
    {"staying on the track before a capture", [](MiniBoard& b) { b.place(0, 0, 1); }, 4, true, true, false},
};

TEST(LudoPawnController, CheckIfCanMoveTable) {
    for (const auto& c : kCases) {
        MiniBoardOptions o;
        o.mode = MyGameMode::Master;
        o.needToKill = c.needToKill;
        MiniBoard b(o);
        b.players[0]->canEnterHome = c.canEnterHome;
        c.setup(b);
        auto& pawn = b.pawn(0, 0);
        EXPECT_EQ(pawn.CheckIfCanMove(c.steps), c.legal) << c.name;
        // A legal pawn lights up for the local player; an illegal one stays as it was.
        EXPECT_EQ(pawn.isHighlighted(), c.legal) << c.name;
        EXPECT_EQ(pawn.highlight->activeSelf(), c.legal) << c.name;
    }
}

// A player's move check tells the log what it counted, but only to someone listening: the lines
// of a blockade in passing appear with a sink and are not made without one.
TEST(LudoPawnController, MoveCheckLinesReachAListeningLog) {
    MiniBoard b(MiniBoardOptions{});
    b.place(0, 0, 0), b.place(0, 1, 2), b.place(0, 2, 2), b.join(0, 1, 2);
    {
        LogCapture log;
        EXPECT_TRUE(logHeard());
        EXPECT_FALSE(b.pawn(0, 0).CheckIfCanMove(4));
        EXPECT_TRUE(log.contains("check count: 2"));
        EXPECT_TRUE(log.contains("blockade"));
        log.clear();
        EXPECT_FALSE(b.pawn(0, 0).canMove(4, true));
        EXPECT_TRUE(log.lines().empty()) << "a quiet scan logged " << log.lines().front();
    }
    if (!std::getenv("LUDO_LOG")) {
        EXPECT_FALSE(logHeard());
    }
}

TEST(LudoPawnController, BotPawnsAreNeverHighlighted) {
    MiniBoardOptions o;
    o.bots = {true, false};
    MiniBoard b(o);
    EXPECT_TRUE(b.pawn(0, 0).CheckIfCanMove(6));
    EXPECT_FALSE(b.pawn(0, 0).isHighlighted());
    EXPECT_FALSE(b.pawn(0, 0).highlight->activeSelf());
}

}  // namespace
}  // namespace ludo
