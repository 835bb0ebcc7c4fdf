// Follows the seat colour (a colour copy) each time it is set.
#include "match/SeatColourFrame.h"

#include "platform/engine/Image.h"

namespace ludo {

void SeatColourFrame::start() {
    if (!frame || !seatColour) return;
    followed_ = seatColour;
    Handle<SeatColourFrame> self(this);
    listener_ = seatColour->addColourListener([self](const Color& c) {
        if (auto* s = self.get()) s->tint(c);
    });
    tint(seatColour->color());
}

void SeatColourFrame::onDestroy() {
    if (auto* followed = followed_.get()) followed->removeColourListener(listener_);
    followed_.reset();
}

void SeatColourFrame::tint(const Color& seat) {
    if (!frame) return;
    Color c = seat;
    c.a = 1;
    if (!(frame->color() == c)) frame->setColor(c);
}

}  // namespace ludo
