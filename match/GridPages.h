// Places a list of equal cells in a rectangle, a page at a time: rows of `columns` cells, left to
// right and top to bottom, `rows` rows to a page. The engine lays nothing out by itself, so the
// chat window uses this for its phrase and emoji buttons.
#pragma once

#include "platform/engine/Transform.h"

namespace ludo {

struct GridPages {
    Vec2 area;        // the rectangle the cells share, centred on its object
    int columns = 1;
    int rows = 1;
    float gap = 0;    // between neighbouring cells

    int perPage() const;
    // At least one, also for no items.
    int pageCount(int items) const;
    int pageOf(int index) const;
    Vec2 cellSize() const;
    // Centre of the cell of item `index` relative to the area's centre (y up), on its page.
    Vec2 centreOf(int index) const;
};

}  // namespace ludo
