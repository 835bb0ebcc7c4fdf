// Texts the online code writes and reads: the e-mail check, the bot schedule, invitations.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <cmath>

#include "online/BotMoves.h"
#include "online/Invitation.h"
#include "online/MatchKey.h"
#include "online/RegistrationCheck.h"
#include "platform/engine/Random.h"

namespace ludo {
namespace {

TEST(RegistrationCheck, EmailPatternIsCaseSensitiveAndWhole) {
    struct Case {
        const char* email;
        bool valid;
    } cases[] = {
        {"john@example.com", true},
        {"j.o-h_n+x@mail.example.org", true},
        {"John@example.com", false},          // upper-case first letter
        {"john@example.COM", false},          // upper-case last label
        {"john@eXample.com", true},           // after its first letter a label takes any word character
        {"john@Example.com", false},
        {"\"john doe\"@example.com", true},   // quoted local part
        {"\"john\\\"@example.com", false},    // the closing quote is escaped
        {"john@[192.168.0.1]", true},         // bracketed address
        {"john@[192.168.0]", false},
        {"jo..hn@example.com", false},
        {"john.@example.com", false},
        {".john@example.com", false},
        {"john@example", false},
        {"john@example.c", false},
        {"john@example.com ", false},
        {"", false},
        {"\xff@example.com", false},          // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(isValidEmail(c.email), c.valid) << c.email;
}

TEST(RegistrationCheck, PasswordAndNicknameLengths) {
    EXPECT_TRUE(isValidRegistration("ann@example.com", "secret", "A"));
    EXPECT_FALSE(isValidRegistration("ann@example.com", "short", "Ann"));
    EXPECT_FALSE(isValidRegistration("ann@example.com", "secret", ""));
    EXPECT_FALSE(isValidRegistration("Ann@example.com", "secret", "Ann"));
    // Characters, not bytes: six letters of a non-Latin script are a valid password.
    EXPECT_TRUE(isValidRegistration("ann@example.com", "\xd0\xb0\xd0\xb1\xd0\xb2\xd0\xb3\xd0\xb4\xd0\xb5", "A"));
    EXPECT_FALSE(isValidRegistration("ann@example.com", "\xd0\xb0\xd0\xb1\xd0\xb2", "A"));
}

TEST(RegistrationCheck, ConditionsAreSpelledAsLookAheads) {
    std::string stated(emailPatternAsStated());
    std::string explicitForm(emailPatternExplicit());
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    EXPECT_EQ(replace(replace(stated, "(?(\")", "(?(?=\")"), "(?(\\[)", "(?(?=\\[)"), explicitForm);
}

TEST(BotMoves, DrawnScheduleStaysInsideTheBounds) {
    Random random(42);
    auto ints = [&](int lo, int hi) { return random.rangeInclusive(lo, hi); };
    auto floats = [&](float lo, float hi) { return random.rangeFloat(lo, hi); };
    struct Case {
        float playerTime, lower, upper;
    } cases[] = {{20, 2.0f, 2.5f}, {40, 4.0f, 5.0f}, {8, 1.0f, 1.5f}};  // 8 s: bounds swap
    for (const auto& c : cases) {
        BotMoves moves = drawBotMoves(c.playerTime, ints, floats);
        ASSERT_EQ(moves.diceValues.size(), 100u);
        ASSERT_EQ(moves.delays.size(), 100u);
        for (int v : moves.diceValues) EXPECT_TRUE(v >= 1 && v <= 6);
        for (float d : moves.delays) EXPECT_TRUE(d >= c.lower && d <= c.upper) << c.playerTime << " " << d;
        auto decoded = parseBotMoves(formatBotMoves(moves));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->diceValues, moves.diceValues);
        for (std::size_t i = 0; i < moves.delays.size(); ++i)
            EXPECT_NEAR(decoded->delays[i], moves.delays[i], 1e-6f * moves.delays[i]);
    }
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(BotMoves, DelaysUseAPointAndSevenDigitsWhateverTheLocale) {
    // A device language with a decimal comma must still write the same text: the program's
    // locale (streams) and, where one is installed, the C locale (printf family) both say ','.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const char* comma = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(formatBotDelay(2.31734f), "2.31734");
    EXPECT_EQ(formatBotDelay(2.123456789f), "2.123457");
    EXPECT_EQ(formatBotDelay(2.0f), "2");
    auto parsed = parseBotMoves("1,6;2.5,2.25");
    ASSERT_TRUE(parsed);
    EXPECT_FLOAT_EQ(parsed->delays[1], 2.25f);
    std::setlocale(LC_ALL, "C");
    std::locale::global(previous);
    if (!comma) GTEST_LOG_(INFO) << "no comma C locale installed; checked the program locale only";
}

TEST(BotMoves, DamagedTextIsRefusedWhole) {
    const char* damaged[] = {
        "",                 // missing
        "1,2,3",            // no delays
        "1,2;2.0",          // lists of different lengths
        "1,7;2.0,2.0",      // die value out of range
        "1,x;2.0,2.0",      // not a number
        "1,2;2.0,2,0",      // decimal comma splits a delay
        "1,2;2.0,-1",       // negative delay
        "1,2;2.0,nan",
        "1,2;2.0,2.0;3",    // a third piece
        "1,,2;2,2,2",       // empty element
        " 1;2.0",
    };
    for (const char* text : damaged) EXPECT_FALSE(parseBotMoves(text)) << '"' << text << '"';
    auto ok = parseBotMoves("6;2.125");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->diceValues, std::vector<int>{6});
}

TEST(BotMoves, WhatIsReadIsWrittenInPlainDecimalAndReadBackExactly) {
    // Delays beyond any turn time are refused; everything accepted survives the next device
    // writing it again, and no written delay carries an exponent.
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"1;10000000", false},    // 10^7 s: would need an exponent
        {"1;12345678", false},    // more digits than the text keeps
        {"1;3600.5", false},      // above the longest delay
        {"1;3600", true},
        {"1;0.00001", true},      // tiny delays are written with a fixed point
        {"1;1.00000012", true},   // more digits than are written: kept as written
        {"1;1e1", true},
        {"2,3;2.31734,0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto once = parseBotMoves(c.text);
        ASSERT_EQ(once.has_value(), c.accepted);
        if (!once) continue;
        std::string written = formatBotMoves(*once);
        EXPECT_EQ(written.find_first_of("eE"), std::string::npos) << written;
        auto twice = parseBotMoves(written);
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->delays, once->delays) << written;
        EXPECT_EQ(formatBotMoves(*twice), written);
    }
}

TEST(Invitation, FieldsComeFromTheEndsSoNamesMayHoldSemicolons) {
    struct Case {
        const char* text;
        bool accepted;
        const char* name;
        int stake;
        const char* room;
    } cases[] = {
        {"INVITE_TO_PLAY_PRIVATE;Ann;500;01234567", true, "Ann", 500, "01234567"},
        {"INVITE_TO_PLAY_PRIVATE;A;n;n;500;01234567", true, "A;n;n", 500, "01234567"},
        {"hello INVITE_TO_PLAY_PRIVATE;Bob;0;99999999", true, "Bob", 0, "99999999"},
        {"INVITE_TO_PLAY_PRIVATE;;500;12345678", true, "", 500, "12345678"},
        {"INVITE_TO_PLAY_PRIVATE;Ann;500", false, "", 0, ""},
        {"INVITE_TO_PLAY_PRIVATE;Ann;lots;12345678", false, "", 0, ""},
        {"INVITE_TO_PLAY_PRIVATE;Ann;5 00;12345678", false, "", 0, ""},
        {"Ann;500;12345678;x", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto invitation = parseInvitation(c.text);
        ASSERT_EQ(invitation.has_value(), c.accepted);
        if (!invitation) continue;
        EXPECT_EQ(invitation->name, c.name);
        EXPECT_EQ(invitation->stake, c.stake);
        EXPECT_EQ(invitation->room, c.room);
    }
    EXPECT_EQ(invitationText("Ann", "500;01234567"), "INVITE_TO_PLAY_PRIVATE;Ann;500;01234567");
}

TEST(MatchKey, NamesAndStakeWithoutSeparators) {
    EXPECT_EQ(matchKey(MyGameMode::Quick, MyGameType::FourPlayer, 500), "QuickFourPlayer500");
    EXPECT_EQ(matchKey(MyGameMode::Classic, MyGameType::TwoPlayer, 0), "ClassicTwoPlayer0");
}

}  // namespace
}  // namespace ludo
