// Word wrapping and shrinking of a text into its box.
#include "platform/sdl/TextFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ludo::sdl {
namespace {

// Paragraphs split at the text's own line breaks, each into words split at spaces.
std::vector<std::vector<std::string_view>> paragraphs(std::string_view text) {
    // Starts with one paragraph so words have somewhere to go; the views point into the caller's
    // text and own nothing.
    std::vector<std::vector<std::string_view>> out(1);
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t end = text.find_first_of(" \n", i);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        // Runs of spaces yield no empty words, so "a  b" becomes two words and is later joined
        // with a single space.
        if (stop > i) out.back().push_back(text.substr(i, stop - i));
        if (end == std::string_view::npos) break;
        if (text[end] == '\n') out.emplace_back();
        i = end + 1;
    }
    return out;
}

struct Attempt {
    std::string lines;
    int width = 0;
    int count = 0;
    bool wordTooWide = false;
};

// Greedy filling at one size: as many words on a line as its width allows.
Attempt layOut(const std::vector<std::vector<std::string_view>>& paras, int px, int boxWidth, const MeasureLine& measure,
               bool singleLine) {
    Attempt a;
    auto finish = [&](const std::string& line) {
        // Tests the count rather than the string, so a leading blank line still gets its line
        // break.
        if (a.count > 0) a.lines += '\n';
        a.lines += line;
        a.width = std::max(a.width, measure(line, px).width);
        ++a.count;
    };
    std::string line;
    for (const auto& words : paras) {
        // In single-line mode the line carries over between paragraphs, so "a\nb" comes out as "a
        // b".
        if (!singleLine) line.clear();
        for (auto word : words) {
            // Words are never split: one wider than the box still gets a line, but the flag marks
            // this size as not fitting.
            if (boxWidth > 0 && !singleLine && measure(word, px).width > boxWidth) a.wordTooWide = true;
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            // An empty line takes its word whatever the width, so no blank line is emitted ahead
            // of an overlong word.
            if (line.empty() || boxWidth <= 0 || singleLine || measure(candidate, px).width <= boxWidth) {
                line = std::move(candidate);
            } else {
                finish(line);
                line = std::string(word);
            }
        }
        // Runs for an empty paragraph too, which keeps blank lines: "a\n\nb" gives three lines.
        if (!singleLine) finish(line);
    }
    if (singleLine) finish(line);
    return a;
}

}  // namespace

// Tries the text unwrapped first, then lays it out again at each smaller size until it fits. A box
// side of 0 or less sets no limit. Empty text returns at once with no lines, its pixel size still
// raised to at least 1.
FittedText fitText(std::string_view text, int pixelSize, int boxWidth, int boxHeight, const MeasureLine& measure,
                   bool singleLine) {
    FittedText out;
    out.pixelSize = std::max(1, pixelSize);
    if (text.empty()) return out;
    // The usual case costs one measure: the text fits on its line as it is.
    if (text.find('\n') == std::string_view::npos) {
        const LineMetrics m = measure(text, out.pixelSize);
        if ((boxWidth <= 0 || m.width <= boxWidth) && (boxHeight <= 0 || m.lineSkip <= boxHeight)) {
            out.lines = std::string(text);
            out.width = m.width;
            out.height = m.lineSkip;
            out.lineCount = 1;
            return out;
        }
    }
    const auto paras = paragraphs(text);
    const int smallest = std::max(1, static_cast<int>(std::floor(out.pixelSize * kSmallestTextShare)));
    // Going down one pixel at a time makes the first fit the largest one.
    for (int px = out.pixelSize; px >= smallest; --px) {
        Attempt a = layOut(paras, px, boxWidth, measure, singleLine);
        // The empty string is measured just for its line skip: three lines with a skip of 20 need
        // 60, which fits a box height of 60 but not 59.
        const int height = a.count * measure("", px).lineSkip;
        const bool fits = !a.wordTooWide && (boxWidth <= 0 || a.width <= boxWidth) && (boxHeight <= 0 || height <= boxHeight);
        // The smallest size is accepted even when it overflows, with fits left false so the caller
        // can tell.
        if (fits || px == smallest) {
            out.lines = std::move(a.lines);
            out.pixelSize = px;
            out.width = a.width;
            out.height = height;
            out.lineCount = a.count;
            out.fits = fits;
            return out;
        }
    }
    return out;
}

}  // namespace ludo::sdl
