// Anti-aliased shape filling on an RGBA buffer.
#include "platform/sdl/PictureCanvas.h"

#include <algorithm>
#include <cmath>

namespace ludo::sdl {

// Shapes end up handing fillBounded a box and a function that gives the coverage, 0 to 1, at a
// pixel's centre, and blend mixes the colour in by that amount. The buffer starts fully
// transparent and shapes land in call order, so maskCircle cuts only what has been drawn before
// it. Sides below 1 are raised to 1, which keeps at least one pixel. take() moves the pixels out
// but leaves the size members as they were, so the canvas must not be drawn on or read afterwards.
PictureCanvas::PictureCanvas(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      rgba_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

Rgba PictureCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void PictureCanvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    // Straight (not premultiplied) alpha, "source over".
    const float sa = c.a / 255.0f * std::min(coverage, 1.0f);
    const float da = p[3] / 255.0f;
    // White at half coverage over an empty pixel gives sa 0.5, da 0 and oa 0.5; dividing by oa in
    // mix keeps the colour at 255 while alpha becomes 128, so soft edges don't darken.
    const float oa = sa + da * (1 - sa);
    // Both sides fully transparent: mix would divide by zero.
    if (oa <= 0) return;
    auto mix = [&](std::uint8_t s, std::uint8_t d) {
        return static_cast<std::uint8_t>(std::lround((s * sa + d * da * (1 - sa)) / oa));
    };
    p[0] = mix(c.r, p[0]);
    p[1] = mix(c.g, p[1]);
    p[2] = mix(c.b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
}

template <class Coverage>
void PictureCanvas::fillBounded(float x0, float y0, float x1, float y1, Rgba c, Coverage&& coverage) {
    // Widened by a pixel because soft edges reach half a pixel past the outline, then clipped to
    // the buffer; a box wholly outside leaves the loops empty.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) blend(x, y, c, coverage(x + 0.5f, y + 0.5f));
}

namespace {
// Signed distance to a rounded rectangle (negative inside).
float roundedRectDistance(float px, float py, float x, float y, float w, float h, float r) {
    // A radius beyond half the shorter side would turn the straight parts negative.
    r = std::clamp(r, 0.0f, std::min(w, h) / 2);
    const float cx = x + w / 2, cy = y + h / 2;
    const float qx = std::fabs(px - cx) - (w / 2 - r);
    const float qy = std::fabs(py - cy) - (h / 2 - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    // The first term measures outside the inner box, the second is the depth inside it. At the
    // centre of a 10x10 square with r = 2, both q are -3, giving 0 - 3 - 2 = -5.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
// Coverage runs from 1 at half a pixel inside to 0 at half a pixel outside; on the outline itself
// it is 0.5.
float edge(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }
}  // namespace

void PictureCanvas::fillRoundedRect(float x, float y, float w, float h, float radius, Rgba c) {
    fillBounded(x, y, x + w, y + h, c,
                [&](float px, float py) { return edge(roundedRectDistance(px, py, x, y, w, h, radius)); });
}

void PictureCanvas::strokeRoundedRect(float x, float y, float w, float h, float radius, float t, Rgba c) {
    fillBounded(x, y, x + w, y + h, c, [&](float px, float py) {
        const float d = roundedRectDistance(px, py, x, y, w, h, radius);
        // The second edge drops whatever lies deeper than t: with t = 3, d = -1 gives 1 and d = -4
        // gives 0.
        return std::min(edge(d), edge(-d - t));
    });
}

void PictureCanvas::fillCircle(float cx, float cy, float r, Rgba c) { fillEllipse(cx, cy, r, r, c); }

void PictureCanvas::fillRing(float cx, float cy, float outer, float inner, Rgba c) {
    fillBounded(cx - outer, cy - outer, cx + outer, cy + outer, c, [&](float px, float py) {
        const float d = std::hypot(px - cx, py - cy);
        return std::min(edge(d - outer), edge(inner - d));
    });
}

void PictureCanvas::fillEllipse(float cx, float cy, float rx, float ry, Rgba c) {
    if (rx <= 0 || ry <= 0) return;
    fillBounded(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](float px, float py) {
        // Distance approximated by scaling to the smaller radius; exact for circles.
        const float nx = (px - cx) / rx, ny = (py - cy) / ry;
        return edge((std::sqrt(nx * nx + ny * ny) - 1) * std::min(rx, ry));
    });
}

void PictureCanvas::fillPolygon(const std::vector<Point>& pts, Rgba c) {
    if (pts.size() < 3) return;
    float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    auto inside = [&](float px, float py) {
        bool in = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            // Even-odd crossing test. Comparing with > on both ends counts a shared corner once
            // and skips horizontal edges, so the division below never meets a zero height.
            if ((pts[i].y > py) != (pts[j].y > py) &&
                px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                in = !in;
        }
        return in;
    };
    fillBounded(x0, y0, x1, y1, c, [&](float px, float py) {
        int hits = 0;
        // Samples sit at -0.375, -0.125, 0.125 and 0.375 from the centre on each axis; a pixel
        // half covered by an upright edge scores 8 of 16.
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) hits += inside(px - 0.5f + (sx + 0.5f) / 4, py - 0.5f + (sy + 0.5f) / 4);
        return hits / 16.0f;
    });
}

void PictureCanvas::line(Point a, Point b, float t, Rgba c) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::hypot(dx, dy);
    // No direction to take a normal from, so a dot of the line's thickness is drawn.
    if (len <= 0) return fillCircle(a.x, a.y, t / 2, c);
    const float nx = -dy / len * t / 2, ny = dx / len * t / 2;
    fillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
}

void PictureCanvas::maskCircle(float cx, float cy, float r) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float keep = edge(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r);
            std::uint8_t& a = rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4 + 3];
            // Only alpha is scaled; the colour bytes outside the circle stay.
            a = static_cast<std::uint8_t>(std::lround(a * keep));
        }
}

Picture PictureCanvas::take() && {
    Picture p;
    p.width = width_;
    p.height = height_;
    p.rgba = std::move(rgba_);
    return p;
}

Rgba shade(Rgba c, float f) {
    auto ch = [f](std::uint8_t v) {
        // For v = 200, a factor of 0.5 gives 100 and 1.5 gives 200 + 55 * 0.5, cut to 227; 2
        // reaches white.
        const float x = f <= 1 ? v * f : v + (255 - v) * (f - 1);
        return static_cast<std::uint8_t>(std::clamp(x, 0.0f, 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

}  // namespace ludo::sdl
