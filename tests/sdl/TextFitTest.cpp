// The text-box rule over a measure of fixed-width letters (width = size/2 per letter, lines
// size + 4 apart), so each case can be worked out by hand.
#include "platform/sdl/TextFit.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ludo::sdl {
namespace {

LineMetrics fixedWidth(std::string_view line, int px) { return {static_cast<int>(line.size()) * px / 2, px + 4}; }

std::vector<std::string> linesOf(const FittedText& f) {
    std::vector<std::string> out;
    std::stringstream in(f.lines);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(TextFit, EachKindOfTextKeepsToItsBox) {
    struct Case {
        const char* what;
        const char* text;
        int px, boxW, boxH;
        std::vector<std::string> lines;
        int expectedPx;
    };
    const Case cases[] = {
        {"fits as it is", "OK", 20, 100, 30, {"OK"}, 20},
        {"no box: never wrapped", "a long line of text", 20, 0, 0, {"a long line of text"}, 20},
        // 30 letters at 10 px each do not fit 200; between words they do, on two lines.
        {"a message wraps between words", "Connection lost to the server.", 20, 200, 100,
         {"Connection lost to", "the server."}, 20},
        // One word cannot be broken: it shrinks on its line (SHARE is 5 letters, 60 wide at 24).
        {"a caption shrinks, never breaks", "SHARE", 24, 40, 40, {"SHARE"}, 16},
        // Two lines would not fit a one-line box: a 22-letter name shrinks instead.
        {"a name stays on one line", "Abcdefghij Klmnopqrstu", 22, 200, 30, {"Abcdefghij Klmnopqrstu"}, 18},
        {"own line breaks are kept", "Line one\nTwo", 20, 0, 0, {"Line one", "Two"}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FittedText f = fitText(c.text, c.px, c.boxW, c.boxH, fixedWidth);
        EXPECT_EQ(linesOf(f), c.lines);
        EXPECT_EQ(f.pixelSize, c.expectedPx);
        EXPECT_TRUE(f.fits);
        if (c.boxW > 0) {
            EXPECT_LE(f.width, c.boxW);
        }
        if (c.boxH > 0) {
            EXPECT_LE(f.height, c.boxH);
        }
    }
}

TEST(TextFit, ASingleLineTextShrinksWhereTwoLinesWouldBeLarger) {
    // A box tall enough for two lines at 12 px: wrapped would be larger, but a name stays whole.
    const char* name = "Abcdefghij Klmnopqrstu";
    EXPECT_EQ(fitText(name, 22, 120, 32, fixedWidth).lineCount, 2);
    const FittedText f = fitText(name, 22, 120, 32, fixedWidth, true);
    EXPECT_EQ(f.lines, name);
    EXPECT_EQ(f.pixelSize, 10);  // 22 letters of 5: 110 of the 120
    EXPECT_TRUE(f.fits);
}

TEST(TextFit, TextTooBigForAnySizeSaysSoAtTheSmallestSize) {
    const FittedText f = fitText("Unbreakable", 40, 10, 10, fixedWidth);
    EXPECT_FALSE(f.fits);
    EXPECT_EQ(f.pixelSize, static_cast<int>(40 * kSmallestTextShare));
    EXPECT_EQ(f.lines, "Unbreakable");
}

}  // namespace
}  // namespace ludo::sdl
