// The board as content: the squares of the standard cross-shaped board with their positions and
// protected flags, the four routes as lists of square numbers, the sixteen base slots, the dice
// places and the seat colours. The rules never read geometry; the board builder turns this into
// scene objects, and anything that needs the shape of the board (tests, the simulator) can read
// the routes here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ludo {

struct LayoutPoint {
    float x = 0;
    float y = 0;
};

struct LayoutColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct SquareSpec {
    std::string name;
    LayoutPoint position;
    bool isProtectedPlace = false;
};

struct BoardLayout {
    static constexpr int kSeats = 4;
    static constexpr int kPawnsPerSeat = 4;
    static constexpr int kTrackSquares = 52;
    static constexpr int kHomeColumn = 6;     // the home square included
    static constexpr int kRouteLength = 57;   // 51 track squares, then the home column
    static constexpr int kSeatOffset = 13;    // track squares between the start squares of two seats

    // Track squares first (0..51 in the direction of play, 0 the start square of seat 0), then
    // each seat's home column in order, ending on its home square.
    std::vector<SquareSpec> squares;
    std::array<std::array<int, kRouteLength>, kSeats> routes{};
    std::array<std::array<LayoutPoint, kPawnsPerSeat>, kSeats> baseSlots{};
    std::array<LayoutPoint, kSeats> dicePositions{};
    std::array<LayoutColour, kSeats> seatColours{};
    LayoutPoint boardCentre;
    float cellSize = 0;
    float singlePathSpeed = 0.13f;
    float moveToStartPositionSpeed = 0.25f;
};

// The standard board in the 720 x 1280 portrait space, origin at the top left, y growing down.
const BoardLayout& standardBoardLayout();

}  // namespace ludo
