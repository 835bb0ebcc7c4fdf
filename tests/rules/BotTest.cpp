// Bot play: the score by which a bot ranks its pawns, ties, the shared schedule and its counter.
#include <gtest/gtest.h>

#include <functional>

#include "RulesFixture.h"
#include "base/Log.h"

namespace ludo {
namespace {

using testing::MiniBoard;
using testing::MiniBoardOptions;

MiniBoardOptions shared(MyGameMode mode = MyGameMode::Classic, std::vector<bool> bots = {}) {
    MiniBoardOptions o;
    o.trackLength = 8;
    o.offset = 4;
    o.protectedTrack = {3};
    o.mode = mode;
    o.bots = std::move(bots);
    return o;
}

struct ScoreCase {
    const char* name;
    std::function<void(MiniBoard&)> setup;  // pawn 0 of player 0 is scored
    int steps;
    int score;
    MyGameMode mode = MyGameMode::Classic;
};

TEST(LudoPawnController, GetMoveScoreTable) {
    const ScoreCase cases[] = {
        {"leaves the base with a 6", [](MiniBoard&) {}, 6, 300},
        {"in base without a 6", [](MiniBoard&) {}, 5, 0},
        {"reaches home", [](MiniBoard& b) { b.place(0, 0, 9); }, 2, 1000},
        {"onto a protected square", [](MiniBoard& b) { b.place(0, 0, 1); }, 2, 400},
        {"onto an own pawn", [](MiniBoard& b) { b.place(0, 0, 0), b.place(0, 1, 2); }, 2, 700},
        {"onto an opponent", [](MiniBoard& b) { b.place(0, 0, 2), b.place(1, 0, 0); }, 2, 500},
        {"plain move", [](MiniBoard& b) { b.place(0, 0, 0); }, 2, 0},
        {"off a protected square onto an empty one", [](MiniBoard& b) { b.place(0, 0, 3); }, 1, -100},
        {"protected to protected is no gain", [](MiniBoard& b) { b.place(0, 0, 3), b.place(0, 1, 4); }, 1, 700},
        {"a joint scores half the value", [](MiniBoard& b) { b.place(0, 0, 0), b.place(0, 1, 0), b.join(0, 1, 0), b.place(0, 2, 2); }, 4, 700, MyGameMode::Master},
        {"quick after a capture: every pawn on the board",
         [](MiniBoard& b) { b.place(0, 0, 9), b.players[0]->canEnterHome = true; }, 2, 500, MyGameMode::Quick},
        {"quick after a capture: base still needs a 6",
         [](MiniBoard& b) { b.players[0]->canEnterHome = true; }, 5, 0, MyGameMode::Quick},
    };
    for (const auto& c : cases) {
        MiniBoard b(shared(c.mode));
        c.setup(b);
        EXPECT_EQ(b.pawn(0, 0).GetMoveScore(c.steps), c.score) << c.name;
    }
}

// A bot on seat 1 with a schedule whose entries are easy to tell apart.
struct BotBoard : MiniBoard {
    explicit BotBoard(std::vector<int> values = {6, 5, 3, 2, 1}, MyGameMode mode = MyGameMode::Classic)
        : MiniBoard(shared(mode, {false, true})) {
        auto& gm = GameManager::Instance();
        gm.botDiceValues = std::move(values);
        gm.botDelays = {0.5f, 2.0f, 2.25f, 2.5f, 2.1f};
        gm.botDelays.resize(gm.botDiceValues.size(), 2.0f);
        setTurn(1);
    }
};

TEST(LudoGameController, FirstBotRollWaitsDelayEntryOneAndRollsValueEntryTwo) {
    BotBoard b;
    LogCapture cap;
    b.controller->BotTurn(true);
    EXPECT_EQ(b.controller->botCounter, 1);
    b.advance(1.95);
    EXPECT_EQ(cap.count("Roll Dice bot"), 0);
    b.advance(0.1);
    EXPECT_EQ(cap.count("Roll Dice bot"), 1);
    EXPECT_EQ(b.players[1]->dice->steps, 3);
    // Nothing can leave the base with a 3: the counter stays and the turn passes.
    b.advance(1.1);
    EXPECT_EQ(b.controller->botCounter, 1);
    EXPECT_EQ(b.gui->finishTurns, 1);
}

TEST(LudoGameController, BotCounterAdvancesOneMoreOnlyForAChoice) {
    struct Case {
        const char* name;
        std::vector<int> values;  // the schedule's die values; entry 2 is the first roll
        std::function<void(MiniBoard&)> setup;
        int counterAfter;
        std::vector<int> positionsAfter;
    };
    const Case cases[] = {
        {"one legal pawn moves at once", {6, 5, 3, 2, 1}, [](MiniBoard& b) { b.place(1, 0, 0); }, 1, {3, -1, -1, -1}},
        {"a joined pair moves at once, half the value", {6, 5, 2, 2, 1},
         [](MiniBoard& b) { b.place(1, 0, 0), b.place(1, 1, 0), b.join(1, 0, 1); }, 1, {1, 1, -1, -1}},
        {"a choice waits one delay and advances again", {6, 5, 3, 2, 1},
         [](MiniBoard& b) { b.place(1, 0, 0), b.place(1, 2, 1); }, 2, {3, -1, 1, -1}},
    };
    for (const auto& c : cases) {
        BotBoard b(c.values, MyGameMode::Master);
        c.setup(b);
        b.controller->BotTurn(true);
        b.advance(2.05);                                    // the roll
        b.advance(c.counterAfter == 2 ? 2.5 : 0.5);         // delay entry 2 is 2.25 s
        EXPECT_EQ(b.controller->botCounter, c.counterAfter) << c.name;
        b.advance(2.0);
        EXPECT_EQ(b.controller->botCounter, c.counterAfter) << c.name;
        EXPECT_EQ(b.positions(1), c.positionsAfter) << c.name;
        EXPECT_EQ(b.gui->finishTurns, 1) << c.name;
    }
}

TEST(LudoGameController, BotTiesGoToTheFirstPawnAndBaseBeatsAPlainMove) {
    {
        // Value 3 for two pawns on plain squares: both score 0, pawn 1 (the first legal) moves.
        BotBoard b({6, 5, 3, 2, 1});
        b.place(1, 1, 0), b.place(1, 3, 1);
        b.controller->BotTurn(true);
        b.advance(6.0);
        EXPECT_EQ(b.positions(1), (std::vector<int>{-1, 3, -1, 1}));
    }
    {
        // A 6: leaving the base (300) beats a plain move (0), though the board pawn comes first.
        BotBoard b({6, 5, 6, 2, 1});
        b.place(1, 0, 2);
        b.controller->BotTurn(true);
        b.advance(2.05 + 2.3);
        EXPECT_EQ(b.pawn(1, 0).currentPosition, 2);
        EXPECT_EQ(b.pawn(1, 1).currentPosition, 0);
    }
}

TEST(LudoGameController, BotWithEmptySchedulePassesAfterOneSecond) {
    BotBoard b;
    auto& gm = GameManager::Instance();
    gm.botDiceValues.clear();
    gm.botDelays.clear();
    b.controller->BotTurn(true);
    b.advance(0.95);
    EXPECT_EQ(b.gui->finishTurns, 0);
    b.advance(0.1);
    EXPECT_EQ(b.gui->finishTurns, 1);
    EXPECT_EQ(b.controller->botCounter, 0);
}

TEST(LudoGameController, BotKeepsRollingAfterACapture) {
    BotBoard b({6, 5, 2, 4, 1});
    b.place(1, 0, 2);
    b.place(0, 0, 0);  // player 0's position 0 is player 1's position 4
    b.controller->BotTurn(true);
    b.advance(2.05 + 0.5);  // rolls 2: 2 -> 4 captures
    EXPECT_EQ(b.pawn(0, 0).currentPosition, -1);
    EXPECT_TRUE(b.players[1]->canEnterHome);
    EXPECT_EQ(b.controller->botCounter, 2);  // the extra roll was scheduled at once
    b.advance(2.6);                          // delay entry 2, then value entry 3 (4)
    EXPECT_EQ(b.players[1]->dice->steps, 4);
}

}  // namespace
}  // namespace ludo
