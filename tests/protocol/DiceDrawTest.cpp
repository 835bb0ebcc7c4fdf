// Committed dice: the reduction, the spread of the draws, and what verification catches.
#include <gtest/gtest.h>

#include <array>

#include "protocol/DiceDraw.h"

namespace ludo::dice {
namespace {

// Byte i is fill + 7 * i, wrapped to eight bits: seedOf(1) begins 1, 8, 15. The same fill gives
// the same seed on every run, and two different fills differ in every byte.
Seed seedOf(std::uint8_t fill) {
    Seed s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(fill + i * 7);
    return s;
}

// Sums the squared distance from an even spread, divided by the expected count. Counts of 10, 10,
// 10, 10, 10 and 16 total 66, so 11 are expected per face and the result is (5 * 1 + 25) / 11,
// about 2.73. At least one draw is needed, since an empty table divides zero by zero.
double chiSquare(const std::array<int, 6>& counts) {
    int total = 0;
    for (int c : counts) total += c;
    const double expected = total / 6.0;
    double x = 0;
    for (int c : counts) x += (c - expected) * (c - expected) / expected;
    return x;
}

// A checked record of a two-seat match, as the service would have published it.
DrawRecord recordOf(const Seed& service, const std::vector<Seed>& players, int rolls) {
    DrawRecord r;
    r.room = "R1";
    r.serviceCommitment = commitment(service);
    r.serviceSeed = toHex(service.data(), service.size());
    // Seat numbers count from one but the names from zero, so the second seat is number 2 and is
    // called "p1".
    for (std::size_t i = 0; i < players.size(); ++i)
        r.seats.push_back(SeatSeed{static_cast<int>(i) + 1, "p" + std::to_string(i), commitment(players[i]),
                                   toHex(players[i].data(), players[i].size())});
    // Rolls are numbered from 1, whereas the bot dice below start at 0. Each value is drawn under
    // its own number, so shifting either start would change the values. The middle field
    // alternates 2, 1, 2 and so on.
    for (int k = 1; k <= rolls; ++k)
        r.rolls.push_back(DrawnRoll{static_cast<std::uint64_t>(k), 1 + k % 2, draw(service, players, Stream::Roll, k)});
    for (int j = 0; j < kBotDice; ++j) r.botDice.push_back(draw(service, players, Stream::Bot, j));
    return r;
}

// Values recomputed outside this code (HMAC-SHA-256 of label, count, seeds, k and block under
// the service's seed): records kept from earlier matches must go on verifying, whichever way
// the values are computed. One Draws object answers in any order, as often as asked.
TEST(DiceDraw, ValuesMatchTheirDefinitionInAnyOrder) {
    struct Case {
        int players;
        Stream stream;
        // Character i of the expected text is the value for firstK + i. Roll cases start at 1 and
        // bot cases at 0, the same numbering recordOf uses.
        std::uint64_t firstK;
        const char* values;
    };
    const Case cases[] = {
        {1, Stream::Roll, 1, "4341643132663664"},
        {1, Stream::Bot, 0, "4251242532165631"},
        {4, Stream::Roll, 1, "3253661116325122"},
        {4, Stream::Bot, 0, "4634454565542424"},
    };
    const Seed service = seedOf(1);
    for (const auto& c : cases) {
        std::vector<Seed> players;
        // Players get fills 2, 3, 4 and 5, so no player shares the service's seed, which has fill
        // 1.
        for (int i = 0; i < c.players; ++i) players.push_back(seedOf(static_cast<std::uint8_t>(2 + i)));
        const Draws draws(service, players);
        const std::string expected = c.values;
        // The question marks are not die faces, so a position the backward loop failed to fill
        // would show up in the comparison.
        std::string viaDraw, backwards(expected.size(), '?');
        for (std::size_t i = 0; i < expected.size(); ++i)
            viaDraw += static_cast<char>('0' + draw(service, players, c.stream, c.firstK + i));
        // The index is unsigned, so it is tested before it is decremented: the body sees 15 down
        // to 0 and the loop ends without wrapping.
        for (std::size_t i = expected.size(); i-- > 0;)
            backwards[i] = static_cast<char>('0' + draws.value(c.stream, c.firstK + i));
        EXPECT_EQ(viaDraw, expected) << c.players << " players";
        EXPECT_EQ(backwards, expected) << c.players << " players";
    }
}

// A published hash must stay the plain SHA-256 of the seed (recomputed outside this code), or
// records kept from earlier matches stop verifying.
TEST(DiceDraw, CommitmentIsTheSeedsSha256) {
    EXPECT_EQ(commitment(Seed{}), "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925");
    EXPECT_EQ(commitment(seedOf(1)), "8c731c199b130cb096cae9129de0680c61e60606ed5c3ba72ebac58ad6af6df3");
}

// 256 is 6 * 42 + 4, so four byte values have to be refused to leave each face exactly 42. If they
// were mapped to faces as well, some faces would come up more often than others.
TEST(DiceDraw, EveryFaceTakesTheSameShareOfTheByteRange) {
    std::array<int, 6> counts{};
    int refused = 0;
    // The counter is an int because an eight-bit one would wrap to 0 and never reach 256.
    for (int b = 0; b < 256; ++b) {
        auto face = faceOfByte(static_cast<std::uint8_t>(b));
        if (!face) {
            ++refused;
            continue;
        }
        ASSERT_GE(*face, 1);
        ASSERT_LE(*face, 6);
        // The two assertions above end the test on a face outside 1 to 6, so this index stays
        // within the array.
        ++counts[*face - 1];
    }
    EXPECT_EQ(refused, 4);
    for (int c : counts) EXPECT_EQ(c, 42);
}

// The seeds are fixed, so the result is the same on every run. With fresh random seeds even a fair
// die would exceed the 1% limit about once in a hundred runs.
TEST(DiceDraw, TenThousandDrawsPassChiSquareAtOnePercent) {
    const Seed service = seedOf(3);
    const std::vector<Seed> players{seedOf(11), seedOf(29)};
    std::array<int, 6> counts{};
    for (std::uint64_t k = 1; k <= 10'000; ++k) ++counts[draw(service, players, Stream::Roll, k) - 1];
    // 15.086 is the 99th percentile of chi-square with 5 degrees of freedom.
    EXPECT_LT(chiSquare(counts), 15.086);
}

TEST(DiceDraw, ValuesDependOnEverySeedAndTheStream) {
    const Seed service = seedOf(3);
    const std::vector<Seed> players{seedOf(11), seedOf(29)};
    auto sequence = [](const Seed& s, const std::vector<Seed>& p, Stream stream) {
        std::vector<int> out;
        for (std::uint64_t k = 1; k <= 40; ++k) out.push_back(draw(s, p, stream, k));
        return out;
    };
    const auto base = sequence(service, players, Stream::Roll);
    // Equal inputs must give equal sequences; otherwise the inequalities below would prove nothing
    // about the seeds.
    EXPECT_EQ(base, sequence(service, players, Stream::Roll));
    EXPECT_NE(base, sequence(seedOf(4), players, Stream::Roll));
    EXPECT_NE(base, sequence(service, {seedOf(11), seedOf(30)}, Stream::Roll));
    // These are the same two player seeds in the other order, so the order of the players is part
    // of the draw and has to be kept in a record.
    EXPECT_NE(base, sequence(service, {seedOf(29), seedOf(11)}, Stream::Roll));
    EXPECT_NE(base, sequence(service, players, Stream::Bot));
}

TEST(DiceDraw, AnHonestRecordVerifiesAndSurvivesItsJson) {
    const auto record = recordOf(seedOf(3), {seedOf(11), seedOf(29)}, 187);
    // Verification runs on what was parsed back, so a field lost or altered in the JSON would show
    // up here.
    auto back = parseRecord(json::dump(toJson(record)));
    ASSERT_TRUE(back);
    auto v = verify(*back);
    EXPECT_TRUE(v.checkable);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_EQ(v.rollsChecked, 187);
}

TEST(DiceDraw, VerificationCatchesEachKindOfTampering) {
    const Seed service = seedOf(3);
    const std::vector<Seed> players{seedOf(11), seedOf(29)};
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture and must take everything
        // they need from the record.
        void (*tamper)(DrawRecord&);
        const char* reasonPart;
    };
    // Taking value % 6 + 1 moves a die to the next face, 3 to 4 and 6 to 1, so the changed value
    // always differs yet stays a legal face. Reasons count from one: rolls[40] is roll 41 and
    // botDice[7] is bot die 8.
    const Case cases[] = {
        // The service swaps its seed after the players' seeds were fixed: the rolls it drew with
        // the new seed no longer match the hash it published first.
        {"service seed swapped after commitment",
         [](DrawRecord& r) {
             Seed other = seedOf(77);
             // The players' seeds are read back from the record so that every roll can be redrawn
             // to fit the new service seed. The rolls then agree with the revealed seed, and the
             // commitment, left untouched, gives the swap away.
             std::vector<Seed> p = *playerSeeds(r);
             r.serviceSeed = toHex(other.data(), other.size());
             for (auto& x : r.rolls) x.value = draw(other, p, Stream::Roll, x.k);
         },
         "published"},
        {"a roll changed",
         [](DrawRecord& r) { r.rolls[40].value = r.rolls[40].value % 6 + 1; }, "roll 41"},
        {"a player's seed swapped",
         [](DrawRecord& r) {
             // Only the revealed seed changes. The seat keeps its old commitment, and the reason
             // must name the player concerned.
             Seed other = seedOf(90);
             r.seats[1].seed = toHex(other.data(), other.size());
         },
         "p1"},
        {"a bot die changed", [](DrawRecord& r) { r.botDice[7] = r.botDice[7] % 6 + 1; }, "bot die 8"},
    };
    for (const auto& c : cases) {
        // Every case starts from a newly built record, so one change cannot hide or cause the
        // failure of the next.
        auto record = recordOf(service, players, 60);
        c.tamper(record);
        auto v = verify(record);
        EXPECT_FALSE(v.ok) << c.what;
        // Checking the reason as well keeps a case from passing because verification failed over
        // something else.
        EXPECT_NE(v.reason.find(c.reasonPart), std::string::npos) << c.what << ": " << v.reason;
    }
}

TEST(DiceDraw, RecordsThatCannotBeCheckedSaySo) {
    auto unrevealed = recordOf(seedOf(3), {seedOf(11)}, 5);
    // The commitment stays in place, but without the seed behind it nothing can be recomputed.
    unrevealed.serviceSeed.clear();
    DrawRecord offline;
    offline.kind = "offline";
    DrawRecord unchecked;
    unchecked.kind = "unchecked";
    unchecked.note = "a device in the room does not know checked dice";
    for (const auto* r : {&unrevealed, &offline, &unchecked}) {
        auto v = verify(*r);
        EXPECT_FALSE(v.checkable);
        // A record that cannot be checked is also not ok, so a caller that looks at ok alone does
        // not take it for a verified one.
        EXPECT_FALSE(v.ok);
        EXPECT_FALSE(v.reason.empty());
    }
    EXPECT_EQ(verify(unchecked).reason, unchecked.note);
    // Both texts are well-formed JSON, so they are refused for their content and not for their
    // syntax.
    EXPECT_FALSE(parseRecord("{\"rolls\": [[1, 2]]}"));
    EXPECT_FALSE(parseRecord("[]"));
}

}  // namespace
}  // namespace ludo::dice
