// A small software painter for the catalogue's pictures: an RGBA buffer with anti-aliased
// filled shapes (rectangles with rounded corners, circles, rings, polygons) blended over what is
// there. Coverage comes from distance to the edge (round shapes) or 4x4 samples (polygons), which
// is plenty for pictures of a few hundred pixels drawn once.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Picture.h"

namespace ludo::sdl {

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Rgba&) const = default;
};

struct Point {
    float x = 0, y = 0;
};

class PictureCanvas {
public:
    PictureCanvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba pixel(int x, int y) const;

    void fillRect(float x, float y, float w, float h, Rgba c) { fillRoundedRect(x, y, w, h, 0, c); }
    void fillRoundedRect(float x, float y, float w, float h, float radius, Rgba c);
    // An outline of the given thickness inside the rounded rectangle's edge.
    void strokeRoundedRect(float x, float y, float w, float h, float radius, float thickness, Rgba c);
    void fillCircle(float cx, float cy, float r, Rgba c);
    void fillRing(float cx, float cy, float outer, float inner, Rgba c);
    void fillEllipse(float cx, float cy, float rx, float ry, Rgba c);
    void fillPolygon(const std::vector<Point>& points, Rgba c);
    void line(Point from, Point to, float thickness, Rgba c);
    // Keeps only what lies inside the circle (anti-aliased edge): round avatars and badges.
    void maskCircle(float cx, float cy, float r);

    Picture take() &&;
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

private:
    void blend(int x, int y, Rgba c, float coverage);
    template <class Coverage>
    void fillBounded(float x0, float y0, float x1, float y1, Rgba c, Coverage&& coverage);

    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

Rgba shade(Rgba c, float factor);  // darker below 1, lighter above (towards white)

}  // namespace ludo::sdl
