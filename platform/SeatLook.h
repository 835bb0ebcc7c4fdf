// How a seat's colour looks on screen: the four seat colours in the standard palette and in the
// palette meant for colour-blind players, and the shape each colour carries on pawns, start
// squares, home columns and seat frames. The shape belongs to the colour, not to the seat or
// the player, so wherever a colour is shown its shape is too. The match tints with these
// colours and the window's picture art draws them, so both read this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ludo {

// The four seat colours by name, in the order the unturned board lays them out (seat 0..3).
enum class SeatHue { Yellow, Green, Red, Blue };
enum class SeatShape { Circle, Square, Triangle, Diamond };
// Stored as the number of the preference entry: 0 standard, 1 for colour-blind players.
enum class SeatPalette { Standard = 0, ColourBlind = 1 };

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

Rgb8 seatRgb(SeatHue hue, SeatPalette palette);
SeatShape shapeOf(SeatHue hue);
// The hue the unturned board puts at a seat (0 yellow, 1 green, 2 red, 3 blue).
SeatHue hueOfBoardSeat(int seat);

// "circle", "square", "triangle", "diamond".
std::string_view shapeName(SeatShape shape);
// The picture of a shape mark: "seat_shape_" + its name.
std::string shapePicture(SeatShape shape);
std::optional<SeatShape> shapeOfPicture(std::string_view picture);

// The board picture drawn in a palette: "ludo_board" or "ludo_board_colourblind".
std::string boardPicture(SeatPalette palette);
std::optional<SeatPalette> paletteOfBoardPicture(std::string_view picture);

// An entry of the preference store read as a palette; unknown numbers are the standard one.
SeatPalette paletteFromSetting(int stored);

}  // namespace ludo
