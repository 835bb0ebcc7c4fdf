// The catalogue's pictures, drawn by name: the board and its squares, pawns and dice for each
// seat colour, avatars, frames, rings, buttons, panels, badges and a plain fallback for any
// other name. Most pictures are drawn white or light so an Image's colour tints them; pictures
// that carry their own colours (pawns, avatars, the board) look right under the default white.
// Pure C++: the window turns the result into textures, tests read the pixels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/SeatLook.h"
#include "platform/engine/Transform.h"
#include "platform/sdl/PictureCanvas.h"

namespace ludo::sdl {

struct Artwork {
    Picture picture;
    std::string label;         // text the window writes over the middle of the picture
    Rgba labelColour{255, 255, 255, 255};
    float labelHeight = 0.5f;  // of the picture's height
    bool known = true;         // false: the fallback drawing for an unknown name
};

// Seat colours as the board shows them unturned: yellow, green, red, blue.
Rgba seatColour(int seat, SeatPalette palette = SeatPalette::Standard);

// A seat shape filled with `colour`, fitting a circle of radius r about (cx, cy).
void drawSeatShape(PictureCanvas& c, SeatShape shape, float cx, float cy, float r, Rgba colour);

// The size a picture takes when its object's size is left at 0.
Vec2 naturalSize(std::string_view name);

// Draws the picture at `scale` times its natural size (pictures are drawn at twice their
// logical size so they stay sharp on larger windows).
Artwork drawPicture(std::string_view name, float scale = 2);

// "emoji_7" -> 7; nothing for other names.
std::optional<int> emojiIndex(std::string_view name);
// The emoji drawn for an index: six packs of eight distinct pictures (the free pack, then the
// shop's five); indexes past them wrap round.
std::string emojiText(int index);
int emojiCount();

}  // namespace ludo::sdl
