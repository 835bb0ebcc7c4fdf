// The die-roll and pawn-move texts: round trips and every malformed form.
#include "rules/MovePayloads.h"

#include <gtest/gtest.h>

namespace ludo {
namespace {

// Checks that a formatted die roll or pawn move parses back to the same fields, and that payloads
// of the wrong type or shape give no result.
TEST(MovePayloads, RoundTrip) {
    auto roll = parseDiceRoll(formatDiceRoll(6, 3));
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->value, 6);
    EXPECT_EQ(roll->player, 3);
    // The three numbers differ, so two fields swapped between formatter and parser would show up
    // here.
    auto move = parsePawnMove(formatPawnMove(2, 1, 4));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->pawn, 2);
    EXPECT_EQ(move->player, 1);
    EXPECT_EQ(move->steps, 4);
}

TEST(MovePayloads, MalformedPayloadsAreRefused) {
    // Signs and leading spaces are refused too, and the last entry's player number is too large
    // for a 32-bit int.
    const EventPayload rolls[] = {std::monostate{}, 5, std::string(""), std::string("6"),
                                  std::string("6;"), std::string(";1"), std::string("6;1;2"),
                                  std::string("x;1"), std::string("-1;0"), std::string("+6;0"),
                                  std::string(" 6;0"), std::string("6;99999999999")};
    for (const auto& p : rolls) {
        std::string why;
        EXPECT_FALSE(parseDiceRoll(p, &why));
        EXPECT_FALSE(why.empty());
    }
    const EventPayload moves[] = {std::monostate{}, 7, std::string("1;2"), std::string("1;2;"),
                                  std::string("1;;3"), std::string("a;b;c"), std::string("1;2;3;4")};
    for (const auto& p : moves) EXPECT_FALSE(parsePawnMove(p));
}

}  // namespace
}  // namespace ludo
