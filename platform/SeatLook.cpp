// The seat colour table and the shape names.
#include "platform/SeatLook.h"

#include <array>

namespace ludo {

namespace {

// Standard: the game's own seat colours. Colour-blind: a lighter yellow, a bluish green, a deep
// red and a dark blue, which differ in lightness as well as in hue, so they stay apart when red
// and green (or blue and yellow) can no longer be told apart.
constexpr std::array<std::array<Rgb8, 4>, 2> kPalettes{{
    {{{255, 163, 0}, {8, 174, 30}, {250, 12, 12}, {0, 86, 255}}},
    {{{250, 235, 60}, {40, 175, 150}, {185, 25, 10}, {35, 80, 125}}},
}};

constexpr std::array<std::string_view, 4> kShapeNames{"circle", "square", "triangle", "diamond"};
constexpr std::string_view kShapePrefix = "seat_shape_";
constexpr std::string_view kBoard = "ludo_board";
constexpr std::string_view kColourBlindBoard = "ludo_board_colourblind";

}  // namespace

Rgb8 seatRgb(SeatHue hue, SeatPalette palette) {
    return kPalettes[palette == SeatPalette::ColourBlind ? 1 : 0][static_cast<std::size_t>(hue)];
}

SeatShape shapeOf(SeatHue hue) {
    switch (hue) {
        case SeatHue::Yellow: return SeatShape::Circle;
        case SeatHue::Green: return SeatShape::Square;
        case SeatHue::Red: return SeatShape::Triangle;
        case SeatHue::Blue: return SeatShape::Diamond;
    }
    return SeatShape::Circle;
}

SeatHue hueOfBoardSeat(int seat) { return static_cast<SeatHue>(((seat % 4) + 4) % 4); }

std::string_view shapeName(SeatShape shape) { return kShapeNames[static_cast<std::size_t>(shape)]; }

std::string shapePicture(SeatShape shape) { return std::string(kShapePrefix) + std::string(shapeName(shape)); }

std::optional<SeatShape> shapeOfPicture(std::string_view picture) {
    if (picture.substr(0, kShapePrefix.size()) != kShapePrefix) return std::nullopt;
    const auto rest = picture.substr(kShapePrefix.size());
    for (std::size_t i = 0; i < kShapeNames.size(); ++i)
        if (rest == kShapeNames[i]) return static_cast<SeatShape>(i);
    return std::nullopt;
}

std::string boardPicture(SeatPalette palette) {
    return std::string(palette == SeatPalette::ColourBlind ? kColourBlindBoard : kBoard);
}

std::optional<SeatPalette> paletteOfBoardPicture(std::string_view picture) {
    if (picture == kBoard || picture == "board") return SeatPalette::Standard;
    if (picture == kColourBlindBoard) return SeatPalette::ColourBlind;
    return std::nullopt;
}

SeatPalette paletteFromSetting(int stored) {
    return stored == 1 ? SeatPalette::ColourBlind : SeatPalette::Standard;
}

}  // namespace ludo
