// Where each scene object lands on screen. A transform places an object's pivot at its anchored
// position inside the parent's rectangle (y up, as layouts write it), then rotates and scales
// the object and everything below it about that pivot. This file turns that into one 2-D affine
// map per object, in screen units (y down), and walks the tree in drawing order. Pure C++ so it
// is tested without a window.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/engine/Transform.h"

namespace ludo {
class GameObject;
}

namespace ludo::screen {

inline constexpr float kLogicalWidth = 720;
inline constexpr float kLogicalHeight = 1280;

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine then(const Affine& local) const;  // this * local: local first, then this
    // The inverse map; nothing sensible for a degenerate (zero-scale) map, so callers check.
    bool invertible() const;
    Affine inverse() const;

    static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Anticlockwise on screen, in degrees (screen y grows downwards).
    static Affine rotate(float degrees);
};

// A rectangle in an object's own frame (origin at its pivot, y down).
struct LocalRect {
    float left = 0, top = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height; }
};

// What the walk knows about one object as it is drawn.
struct Placed {
    GameObject* object = nullptr;
    Affine toScreen;     // object frame -> screen
    LocalRect rect;      // the object's rectangle in its own frame
    float alpha = 1;     // group opacity, parents included
};

// The size an object takes when its transform says 0 ("as the content").
using ContentSize = std::function<Vec2(const GameObject&)>;

// The object's rectangle and its frame relative to the parent's frame and rectangle.
Placed place(const GameObject& object, const Placed& parent, const ContentSize& content);

// The frame of the whole logical screen: 720 x 1280 from the top-left, mapped to the screen by
// `screen` (letterboxing).
Placed screenRoot(const Affine& screen);

// Letterboxing: the largest uniform scale that fits the logical space into the output, centred.
Affine letterbox(int outputWidth, int outputHeight);

// Visits every effective-active object in drawing order (roots in order, parents before their
// children, children in order). Return false from the visitor to skip an object's children.
void walk(const std::vector<GameObject*>& roots, const Affine& screen, const ContentSize& content,
          const std::function<bool(const Placed&)>& visit);

// The logical position of the centre of an object's rectangle as drawn, or nothing when the
// object is not shown.
std::optional<Vec2> centreOf(const std::vector<GameObject*>& roots, const GameObject& object, const ContentSize& content);

}  // namespace ludo::screen
