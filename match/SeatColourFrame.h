// Tints a seat's avatar frame with the seat's colour, taken from the seat's die background,
// which the match controller colours once the table's orientation is known. Two players with
// the same avatar picture are still told apart by their frames. The frame follows each colour
// the die background is given from the start on; it costs nothing on frames where none is.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Image;
struct Color;

class SeatColourFrame : public Component {
public:
    Handle<Image> frame;
    Handle<Image> seatColour;

protected:
    void start() override;
    void onDestroy() override;

private:
    void tint(const Color& seat);

    Handle<Image> followed_;
    int listener_ = 0;
};

}  // namespace ludo
