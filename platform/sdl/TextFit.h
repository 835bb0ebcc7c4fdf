// The one rule for a text inside its box, used by every label the window draws:
//  - a text that fits on one line at its own size is drawn as it is;
//  - otherwise it is broken into lines between words (never inside a word), as long as the
//    lines fit the box's height;
//  - when neither fits, the size comes down until it does, so a button caption or a name in a
//    one-line box shrinks on its line instead of wrapping; a text marked single-line (names)
//    always does.
// The largest size that fits wins, which is what makes one rule serve long messages (they wrap),
// captions (one word: they shrink) and names (two lines would not fit the height: they shrink).
// Pure C++ over a measuring function, so tests check it without a font.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace ludo::sdl {

struct FittedText {
    std::string lines;   // the text with '\n' between its lines
    int pixelSize = 0;   // the size it is drawn at
    int width = 0;       // of the widest line, in the measure's units
    int height = 0;      // of all lines
    int lineCount = 0;
    bool fits = true;    // false: even the smallest size overflows the box (drawn at that size)
};

// Width of one line of text and the distance between two lines, both at a pixel size.
struct LineMetrics {
    int width = 0;
    int lineSkip = 0;
};
using MeasureLine = std::function<LineMetrics(std::string_view line, int pixelSize)>;

// The smallest share of its own size a text is brought down to.
inline constexpr float kSmallestTextShare = 0.35f;

// Fits `text` at up to `pixelSize` into a box of boxWidth x boxHeight (0: no limit that way).
// A single-line text (a name) is only ever shrunk, never broken.
FittedText fitText(std::string_view text, int pixelSize, int boxWidth, int boxHeight, const MeasureLine& measure,
                   bool singleLine = false);

}  // namespace ludo::sdl
