// The standard board's routes: shared track, seat offsets, protected positions, home columns.
#include "rules/BoardLayout.h"

#include <gtest/gtest.h>

#include <set>

namespace ludo {
namespace {

TEST(BoardLayout, RoutesShareTrackAndKeepHomeColumnsApart) {
    const auto& b = standardBoardLayout();
    ASSERT_EQ(b.squares.size(), 52u + 4u * 6u);
    std::set<int> homeSquares;
    for (int s = 0; s < 4; ++s) {
        const auto& r = b.routes[s];
        // 51 distinct track squares from the seat's start square, 13 further per seat.
        std::set<int> seen(r.begin(), r.end());
        EXPECT_EQ(seen.size(), 57u) << "seat " << s;
        EXPECT_EQ(r[0], 13 * s);
        for (int i = 0; i < 51; ++i) EXPECT_EQ(r[i], (13 * s + i) % 52);
        for (int i = 51; i < 57; ++i) {
            EXPECT_GE(r[i], 52);
            EXPECT_TRUE(homeSquares.insert(r[i]).second) << "home column square shared";
        }
        // The same positions are protected on every route.
        std::vector<int> prot;
        for (int i = 0; i < 57; ++i)
            if (b.squares[r[i]].isProtectedPlace) prot.push_back(i);
        EXPECT_EQ(prot, (std::vector<int>{0, 8, 13, 21, 26, 34, 39, 47})) << "seat " << s;
    }
}

TEST(BoardLayout, EverythingFitsThePortraitSpaceWithoutOverlap) {
    const auto& b = standardBoardLayout();
    std::set<std::pair<int, int>> spots;
    auto inside = [](LayoutPoint p) { return p.x > 0 && p.x < 720 && p.y > 0 && p.y < 1280; };
    for (const auto& sq : b.squares) {
        EXPECT_TRUE(inside(sq.position)) << sq.name;
        EXPECT_TRUE(spots.insert({int(sq.position.x), int(sq.position.y)}).second) << sq.name;
    }
    for (const auto& seat : b.baseSlots)
        for (auto p : seat) {
            EXPECT_TRUE(inside(p));
            EXPECT_TRUE(spots.insert({int(p.x), int(p.y)}).second);
        }
    for (auto p : b.dicePositions) EXPECT_TRUE(inside(p));
    // Neighbouring entries of a route are neighbouring cells: the track has no jumps.
    for (const auto& r : b.routes)
        for (int i = 1; i < 56; ++i) {
            const auto a = b.squares[r[i - 1]].position, c = b.squares[r[i]].position;
            EXPECT_LE(std::abs(a.x - c.x) + std::abs(a.y - c.y), 2 * b.cellSize + 0.01f) << i;
        }
}

}  // namespace
}  // namespace ludo
