// The standard board: a 15 x 15 grid whose four arms carry the track round the centre.
#include "rules/BoardLayout.h"

#include <utility>

namespace ludo {
namespace {

struct Cell {
    int col;
    int row;
};

// The 52 track cells in the direction of play, starting on seat 0's start square: up the left
// column of the bottom arm, round the left, top and right arms, back down the bottom arm.
std::vector<Cell> trackCells() {
    std::vector<Cell> cells;
    auto run = [&](Cell from, int dc, int dr, int count) {
        for (int i = 0; i < count; ++i) cells.push_back({from.col + dc * i, from.row + dr * i});
    };
    run({6, 13}, 0, -1, 5);   // bottom arm, going up
    run({5, 8}, -1, 0, 6);    // left arm, lower row, going left
    run({0, 7}, 0, 0, 1);     // left tip
    run({0, 6}, 1, 0, 6);     // left arm, upper row, going right
    run({6, 5}, 0, -1, 6);    // top arm, left column, going up
    run({7, 0}, 0, 0, 1);     // top tip
    run({8, 0}, 0, 1, 6);     // top arm, right column, going down
    run({9, 6}, 1, 0, 6);     // right arm, upper row, going right
    run({14, 7}, 0, 0, 1);    // right tip
    run({14, 8}, -1, 0, 6);   // right arm, lower row, going left
    run({8, 9}, 0, 1, 6);     // bottom arm, right column, going down
    run({7, 14}, 0, 0, 1);    // bottom tip
    run({6, 14}, 0, 0, 1);    // the square before seat 0's start
    return cells;
}

// Each seat's home column from the arm's tip towards the centre, the home square last.
std::array<Cell, BoardLayout::kHomeColumn> homeCells(int seat) {
    std::array<Cell, BoardLayout::kHomeColumn> c{};
    for (int i = 0; i < 5; ++i) {
        switch (seat) {
            case 0: c[i] = {7, 13 - i}; break;
            case 1: c[i] = {1 + i, 7}; break;
            case 2: c[i] = {7, 1 + i}; break;
            default: c[i] = {13 - i, 7}; break;
        }
    }
    static constexpr Cell home[4] = {{7, 8}, {6, 7}, {7, 6}, {8, 7}};
    c[5] = home[seat];
    return c;
}

// The corner yard of each seat: the one left of its start square in the direction of play.
Cell yardOrigin(int seat) {
    static constexpr Cell origin[4] = {{0, 9}, {0, 0}, {9, 0}, {9, 9}};
    return origin[seat];
}

BoardLayout makeStandard() {
    BoardLayout b;
    b.cellSize = 46.0f;
    b.boardCentre = {360.0f, 640.0f};
    const float left = b.boardCentre.x - 7.5f * b.cellSize;
    const float top = b.boardCentre.y - 7.5f * b.cellSize;
    auto at = [&](float col, float row) {
        return LayoutPoint{left + (col + 0.5f) * b.cellSize, top + (row + 0.5f) * b.cellSize};
    };

    const auto track = trackCells();
    for (int i = 0; i < BoardLayout::kTrackSquares; ++i) {
        const bool isProtected = i % BoardLayout::kSeatOffset == 0 || i % BoardLayout::kSeatOffset == 8;
        b.squares.push_back({"Square" + std::to_string(i),
                             at(static_cast<float>(track[i].col), static_cast<float>(track[i].row)),
                             isProtected});
    }
    for (int seat = 0; seat < BoardLayout::kSeats; ++seat) {
        const int firstHome = static_cast<int>(b.squares.size());
        const auto home = homeCells(seat);
        for (int i = 0; i < BoardLayout::kHomeColumn; ++i) {
            b.squares.push_back({"Home" + std::to_string(seat) + "_" + std::to_string(i),
                                 at(static_cast<float>(home[i].col), static_cast<float>(home[i].row)),
                                 false});
        }
        auto& route = b.routes[seat];
        const int start = seat * BoardLayout::kSeatOffset;
        for (int i = 0; i < BoardLayout::kRouteLength - BoardLayout::kHomeColumn; ++i)
            route[i] = (start + i) % BoardLayout::kTrackSquares;
        for (int i = 0; i < BoardLayout::kHomeColumn; ++i)
            route[BoardLayout::kRouteLength - BoardLayout::kHomeColumn + i] = firstHome + i;

        const Cell yard = yardOrigin(seat);
        static constexpr float slot[4][2] = {{1.5f, 1.5f}, {3.5f, 1.5f}, {1.5f, 3.5f}, {3.5f, 3.5f}};
        for (int p = 0; p < BoardLayout::kPawnsPerSeat; ++p)
            b.baseSlots[seat][p] = at(yard.col + slot[p][0], yard.row + slot[p][1]);
    }
    // Dice sit outside the board next to each seat's yard: below it for the bottom seats, above
    // it for the top seats, on the board's side of the seat's avatar and clear of its turn ring
    // (the avatar's centre is 70 units in from the screen's edge, the ring 76 wide each way).
    const float below = top + 15.0f * b.cellSize + 70.0f;
    const float above = top - 70.0f;
    const float nearLeft = b.boardCentre.x - 150.0f, nearRight = b.boardCentre.x + 150.0f;
    b.dicePositions = {LayoutPoint{nearLeft, below}, LayoutPoint{nearLeft, above}, LayoutPoint{nearRight, above},
                       LayoutPoint{nearRight, below}};
    // Seat colours as the board picture shows them unturned: yellow, green, red, blue.
    b.seatColours = {LayoutColour{255, 163, 0}, LayoutColour{8, 174, 30}, LayoutColour{250, 12, 12},
                     LayoutColour{0, 86, 255}};
    return b;
}

}  // namespace

const BoardLayout& standardBoardLayout() {
    static const BoardLayout layout = makeStandard();
    return layout;
}

}  // namespace ludo
