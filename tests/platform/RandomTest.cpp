// Bounds of the random ranges and reproducibility from a seed.
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/Random.h"

namespace ludo {
namespace {

TEST(Random, RangesHitTheirEndsAndNoMore) {
    Random r(42);
    struct Case {
        int lo, hi;
        bool inclusive;
        std::set<int> expected;
    };
    const Case cases[] = {
        {1, 6, true, {1, 2, 3, 4, 5, 6}},
        {1, 7, false, {1, 2, 3, 4, 5, 6}},
        {0, 0, true, {0}},
        {-2, 1, false, {-2, -1, 0}},
        {6, 1, true, {1, 2, 3, 4, 5, 6}},  // reversed bounds are swapped
        {3, 3, false, {3}},                // an empty range gives its low end
    };
    // The set drops repeats, so its equality with the expected values checks two things at once:
    // no draw left the range, and no value in it was missed. With at most six values, 2000 draws
    // leave practically no chance of missing one.
    for (const auto& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(c.inclusive ? r.rangeInclusive(c.lo, c.hi) : r.rangeExclusive(c.lo, c.hi));
        EXPECT_EQ(seen, c.expected) << c.lo << ".." << c.hi << (c.inclusive ? " inclusive" : " exclusive");
    }
    // INT_MIN to INT_MAX holds 2^32 values, a count that does not fit in 32 bits. One non-zero
    // draw in a hundred is enough.
    bool full = false;
    for (int i = 0; i < 100; ++i) full |= r.rangeInclusive(INT_MIN, INT_MAX) != 0;
    EXPECT_TRUE(full) << "the widest range does not overflow";
}

TEST(Random, FloatStaysWithinBounds) {
    Random r(1);
    // lo starts above hi so that the first draw replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 10000; ++i) {
        float v = r.rangeFloat(0.1f, 0.3f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.1f);
    EXPECT_LE(hi, 0.3f);
    // The bands at the ends are 0.001 wide, 1/200 of the range, so about 50 of the 10000 draws
    // land in each.
    EXPECT_LT(lo, 0.101f);
    EXPECT_GT(hi, 0.299f);
}

TEST(Random, SeedRepeatsTheSequence) {
    Random a(99), b(99), c(100);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        int x = a.rangeInclusive(1, 6);
        EXPECT_EQ(x, b.rangeInclusive(1, 6));
        // Two unrelated dice agree one time in six, so a single difference over the 50 rolls is
        // asked for, not one on every roll.
        differs |= x != c.rangeInclusive(1, 6);
    }
    EXPECT_TRUE(differs);
    a.seed(5);
    b.seed(5);
    EXPECT_EQ(a.next(), b.next());
}

}  // namespace
}  // namespace ludo
