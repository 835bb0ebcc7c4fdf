// What the verify view and the profile's statistics say, from a record and from the counts.
#include <gtest/gtest.h>

#include "match/DiceReport.h"

using namespace ludo;

// Checks the texts built from dice data: a verdict on how even the face counts are, the statistics
// parsed from a stored JSON value, and the view that says whether a match's rolls follow from its
// seeds. The inputs are made by hand, so no match is played.
TEST(DiceReport, TheVerdictFollowsTheChiSquareOfTheCounts) {
    struct Case {
        std::array<long long, 6> counts;
        const char* verdict;
    };
    // Chi-square sums (count - expected)² / expected, with a sixth of the total as expected. The
    // first row has only 29 rolls and is not judged. The second gives about 0.55 over 1000 rolls.
    // The last expects 166.7 per face and gives 5 × 66.7² / 166.7 + 333.3² / 166.7, about 800.
    const Case cases[] = {
        {{5, 4, 6, 5, 4, 5}, "too few rolls yet to judge"},
        {{170, 165, 168, 160, 172, 165}, "within what fair dice give"},
        // chi-square 12.25: past the 95th percentile, short of the 99th.
        {{200, 200, 200, 200, 165, 235}, "a little uneven, as fair dice are about one time in twenty"},
        {{100, 100, 100, 100, 100, 500}, "more uneven than fair dice are one time in a hundred"},
    };
    for (const auto& c : cases) {
        report::FaceCounts f{c.counts};
        EXPECT_EQ(report::fairnessVerdict(f), c.verdict) << f.chiSquare();
    }
}

TEST(DiceReport, StatsAreReadFromTheServicesValueAndRefusedWhenDamaged) {
    auto stats = report::parseRollStats(R"({"faces":[3,1,0,0,0,2],"last":"1161"})");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->allTime.total(), 6);
    // "last" holds one digit per roll: 1161 is three ones and a six, counted apart from the
    // all-time faces.
    EXPECT_EQ(stats->recent.counts[0], 3);
    EXPECT_EQ(stats->recent.counts[5], 1);
    // Three counts are given here where a die needs six; the next value contains 7 and 9, which
    // are no faces of a die.
    EXPECT_FALSE(report::parseRollStats(R"({"faces":[1,2,3]})"));
    EXPECT_FALSE(report::parseRollStats(R"({"last":"1279"})"));
    const auto lines = report::statsLines("All your rolls", stats->allTime);
    ASSERT_EQ(lines.size(), 3u);
    // Three ones in six rolls make 50.0%.
    EXPECT_NE(lines[1].find("1: 50.0%"), std::string::npos) << lines[1];
}

TEST(DiceReport, TheViewSaysWhetherTheRollsCheckOutAndShowsTheSeeds) {
    dice::Seed service = dice::randomSeed(), player = dice::randomSeed();
    dice::DrawRecord r;
    r.serviceCommitment = dice::commitment(service);
    r.serviceSeed = dice::toHex(service.data(), service.size());
    r.seats.push_back({1, "id-ann", dice::commitment(player), dice::toHex(player.data(), player.size())});
    // Each value is drawn from the same two seeds the record discloses, and rolls are numbered
    // from 1, so a recomputation gives the same values.
    for (std::uint64_t k = 1; k <= 3; ++k) r.rolls.push_back({k, 1, dice::draw(service, {player}, dice::Stream::Roll, k)});
    auto named = [](const std::string& id) { return id == "id-ann" ? std::string("Ann") : id; };
    auto view = report::verifyView(r, named);
    EXPECT_EQ(view.verdict, "All 3 rolls check out");
    ASSERT_EQ(view.perPlayer.size(), 1u);
    // rfind with position 0 matches only at the start, so this asks whether the line begins with
    // the name.
    EXPECT_EQ(view.perPlayer[0].rfind("Ann:", 0), 0u);
    EXPECT_NE(report::verifyText(view).find(r.serviceSeed), std::string::npos);

    // Turns the value into a different face that is still valid, 3 into 4 and 6 into 1, so the
    // roll can fail only because it differs from the draw. Index 1 is roll number 2, which the
    // verdict must name.
    r.rolls[1].value = r.rolls[1].value % 6 + 1;
    EXPECT_EQ(report::verifyView(r).verdict.rfind("Does not check out: roll 2", 0), 0u);
    dice::DrawRecord offline;
    offline.kind = "offline";
    EXPECT_NE(report::verifyView(offline).verdict.find("offline"), std::string::npos);
}
