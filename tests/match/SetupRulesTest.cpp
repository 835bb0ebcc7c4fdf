// Player order, seats, orientation, prizes, room properties and match texts.
#include <gtest/gtest.h>

#include "match/MatchTexts.h"
#include "match/RoomProperties.h"
#include "match/SeatingRules.h"

using namespace ludo;
using namespace ludo::seating;

// Checks the rules that let devices agree on a match without asking each other: player order,
// seats, board orientation, prizes, room properties and the texts shown. They are plain functions,
// so each test compares results with fixed tables. The order of ids comes first because player
// indexes follow from it, and the seats follow from those indexes.
TEST(SeatingRules, EveryStartingOrderSortsAlike) {
    std::vector<std::string> ids = {"b7F", "_BOT1", "A9", "a0", "_BOT0", "9Z"};
    std::vector<std::string> expected = {"9Z", "A9", "_BOT0", "_BOT1", "a0", "b7F"};
    std::sort(ids.begin(), ids.end());
    do {
        auto order = sortOrder(ids);
        std::vector<std::string> sorted;
        for (int k : order) sorted.push_back(ids[k]);
        ASSERT_EQ(sorted, expected);
    } while (std::next_permutation(ids.begin(), ids.end()));
    EXPECT_LT(compareIds("AB", "ABC"), 0);
    EXPECT_EQ(compareIds("x", "x"), 0);
    EXPECT_GT(compareIds("\xC3\xA9", "z"), 0);  // bytes above 127 sort after ASCII everywhere
}

TEST(SeatingRules, SeatsPutTheLocalPlayerAtTheBottom) {
    // Four players, local index 2: index 3 at seat 1, 0 at seat 2, 1 at seat 3.
    EXPECT_EQ(seatsByPlayerIndex(2, 4, true), (std::vector<int>{2, 3, 0, 1}));
    // Two players: the opponent is opposite in the diagonal layout, next otherwise.
    EXPECT_EQ(seatsByPlayerIndex(0, 2, true), (std::vector<int>{0, 2}));
    // With the diagonal layout two players take seats 0 and 2, which leaves 1 and 3 unused.
    // Without it they take 0 and 1.
    EXPECT_EQ(seatsByPlayerIndex(1, 2, true), (std::vector<int>{2, 0}));
    EXPECT_EQ(seatsByPlayerIndex(1, 2, false), (std::vector<int>{1, 0}));
    EXPECT_EQ(unusedSeats(0, 2, true), (std::vector<int>{1, 3}));
    EXPECT_EQ(unusedSeats(1, 2, false), (std::vector<int>{2, 3}));
    EXPECT_TRUE(unusedSeats(3, 4, true).empty());
    EXPECT_EQ(seatsByPlayerIndex(5, 2, true), (std::vector<int>{0, 2}));  // absent: index 0
}

TEST(SeatingRules, EveryDeviceSeesTheSameStartOffsets) {
    // Moves travel as route positions, so the quarter turns between two players' start squares
    // must be the same on every device, whoever sits at the bottom.
    for (int n = 2; n <= 4; ++n) {
        // Player 0's view is the reference. For n = 3 and me = 1 the seats are 3, 0, 1, so from
        // player 0 to player 1 it is (0 - 3 + 4) % 4 = 1 quarter turn, as in the reference 0, 1,
        // 2. Adding 4 keeps the remainder from going negative.
        auto reference = seatsByPlayerIndex(0, n, true);
        for (int me = 0; me < n; ++me) {
            auto seats = seatsByPlayerIndex(me, n, true);
            EXPECT_EQ(seats[me], 0);
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    EXPECT_EQ((seats[b] - seats[a] + 4) % 4, (reference[b] - reference[a] + 4) % 4)
                        << "n=" << n << " me=" << me << " a=" << a << " b=" << b;
        }
    }
    // Three players: the seat left free is the one between the last and the first player.
    EXPECT_EQ(seatsByPlayerIndex(0, 3, true), (std::vector<int>{0, 1, 2}));
    // The gap turns with the table: the free seat is 3 for player 0 and 2 for player 1.
    EXPECT_EQ(seatsByPlayerIndex(1, 3, true), (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(unusedSeats(0, 3, true), (std::vector<int>{3}));
    EXPECT_EQ(unusedSeats(1, 3, true), (std::vector<int>{2}));
}

TEST(SeatingRules, OrientationTable) {
    const std::array<Colour, 4> table[] = {
        {colorYellow, colorGreen, colorRed, colorBlue},
        {colorBlue, colorYellow, colorGreen, colorRed},
        {colorRed, colorBlue, colorYellow, colorGreen},
        {colorGreen, colorRed, colorBlue, colorYellow},
    };
    // Each step of f moves the colours one seat on and turns the board by another -90 degrees,
    // down to -270 for f = 3.
    for (int f = 0; f < 4; ++f) {
        auto o = orientationFor(f);
        EXPECT_EQ(o.seatColours, table[f]) << f;
        EXPECT_FLOAT_EQ(o.boardRotation, -90.0f * f);
    }
}

TEST(SeatingRules, PrizesBySeatedPlayers) {
    struct Case { int n, first, second; };
    // The two prizes add up to the whole pot: three fees of 100 give 200 and 100. A second prize
    // exists only from three players on, and a lone player gets the fee back.
    for (auto c : {Case{2, 200, 0}, Case{3, 200, 100}, Case{4, 300, 100}, Case{1, 100, 0}}) {
        auto p = prizesFor(c.n, 100);
        EXPECT_EQ(p.first, c.first) << c.n;
        EXPECT_EQ(p.second, c.second) << c.n;
    }
}

TEST(RoomProperties, MatchKeyAndFirstPlayer) {
    EXPECT_EQ(room::matchKey(MyGameMode::Quick, MyGameType::FourPlayer, 500), "QuickFourPlayer500");
    EXPECT_EQ(room::matchKey(MyGameMode::Classic, MyGameType::TwoPlayer, 0), "ClassicTwoPlayer0");
    // A missing index, or one outside 0 to count - 1, falls back to player 0, so 4 is refused at a
    // table of four.
    EXPECT_EQ(room::firstPlayerFrom(std::nullopt, 4), 0);
    EXPECT_EQ(room::firstPlayerFrom(3, 4), 3);
    EXPECT_EQ(room::firstPlayerFrom(4, 4), 0);
    EXPECT_EQ(room::firstPlayerFrom(-1, 2), 0);
}

TEST(RoomProperties, BotScheduleRoundTripAndRefusals) {
    // These delays have exact binary values, so they can be compared for equality after the trip
    // through text.
    room::BotSchedule s{{1, 6, 3}, {2.0f, 2.25f, 2.5f}};
    auto text = room::encodeBotSchedule(s);
    EXPECT_EQ(text, "1,6,3;2,2.25,2.5");
    auto back = room::parseBotSchedule(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->diceValues, s.diceValues);
    EXPECT_EQ(back->delays, s.delays);
    // The refusals cover a missing delay list, die values outside 1 to 6, lists of different
    // length, a delay that is no number or is negative, and a third section.
    for (const char* bad : {"", "1,2", "1,7;2,2", "1,2;2", "1,2;2,x", "1,2;2,-1", "1;2;3", "0;2",
                            "1,2;2,2,5"}) {
        EXPECT_FALSE(room::parseBotSchedule(bad)) << bad;
    }
    EXPECT_FLOAT_EQ(room::minBotDelay(20), 2.0f);
    EXPECT_FLOAT_EQ(room::maxBotDelay(20), 2.5f);
}

TEST(MatchTexts, WinRateRoundsHalvesToEven) {
    struct Case { long long won, played; const char* text; };
    // Only exact halves go to the even neighbour: 3 of 8 is 37.5 and becomes 38, while 5 of 200 is
    // 2.5 and becomes 2, where rounding up would give 3. No games played and a negative win count
    // both give 0%.
    const Case cases[] = {
        {3, 8, "38%"},   {0, 8, "0%"},    {3, 0, "0%"},  {1, 200, "0%"},  // 0.5 -> 0
        {3, 200, "2%"},  // 1.5 -> 2
        {5, 200, "2%"},  // 2.5 -> 2
        {1, 3, "33%"},   {2, 3, "67%"},   {8, 8, "100%"}, {-1, 8, "0%"},
    };
    for (const auto& c : cases) EXPECT_EQ(texts::winRateText(c.won, c.played), c.text) << c.won << "/" << c.played;
}

TEST(MatchTexts, ShareTextEndsWithTheStoreLink) {
    // One space separates the message from the link, and the application id follows the link
    // directly.
    EXPECT_EQ(texts::shareScreenShotText("Look:", "store/page?id=", "org.x"), "Look: store/page?id=org.x");
}
