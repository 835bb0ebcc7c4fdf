// Cell arithmetic of a paged grid.
#include "match/GridPages.h"

#include <algorithm>

namespace ludo {

int GridPages::perPage() const { return std::max(1, columns) * std::max(1, rows); }

// Rounds up, so 13 items at 6 to a page give (13 + 5) / 6 = 3 pages.
int GridPages::pageCount(int items) const { return items <= 0 ? 1 : (items + perPage() - 1) / perPage(); }

int GridPages::pageOf(int index) const { return std::max(0, index) / perPage(); }

Vec2 GridPages::cellSize() const {
    const int c = std::max(1, columns), r = std::max(1, rows);
    return {std::max(0.0f, (area.x - gap * (c - 1)) / c), std::max(0.0f, (area.y - gap * (r - 1)) / r)};
}

Vec2 GridPages::centreOf(int index) const {
    const int c = std::max(1, columns);
    const int onPage = std::max(0, index) % perPage();
    const int col = onPage % c, row = onPage / c;
    const Vec2 cell = cellSize();
    // Subtracts the row term because y points up. With a 100 by 100 area, 2 by 2 cells and gap 10,
    // cells are 45 wide and index 3 lands at (27.5, -27.5).
    return {-area.x / 2 + cell.x / 2 + col * (cell.x + gap), area.y / 2 - cell.y / 2 - row * (cell.y + gap)};
}

}  // namespace ludo
