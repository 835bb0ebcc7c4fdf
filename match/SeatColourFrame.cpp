// Follows the seat colour every frame (a colour copy; the orientation may change at start).
#include "match/SeatColourFrame.h"

#include "platform/engine/Image.h"

namespace ludo {

void SeatColourFrame::update() {
    if (!frame || !seatColour) return;
    Color c = seatColour->color();
    c.a = 1;
    if (!(frame->color() == c)) frame->setColor(c);
}

}  // namespace ludo
