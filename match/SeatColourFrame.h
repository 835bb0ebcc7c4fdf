// Tints a seat's avatar frame with the seat's colour, taken from the seat's die background,
// which the match controller colours once the table's orientation is known. Two players with
// the same avatar picture are still told apart by their frames.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Image;

class SeatColourFrame : public Component {
public:
    Handle<Image> frame;
    Handle<Image> seatColour;

    void update() override;
};

}  // namespace ludo
