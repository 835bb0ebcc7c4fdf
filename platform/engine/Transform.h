// Plain value types of the scene: vectors, colours and an object's transform. Positions are
// anchored positions in the parent's rectangle, in the 720 x 1280 logical portrait space.
#pragma once

namespace ludo {

struct Vec2 {
    float x = 0;
    float y = 0;
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const Vec3&) const = default;
};

struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    bool operator==(const Color&) const = default;
};

struct Transform {
    Vec2 position;                // offset of the pivot from the anchor point
    Vec2 anchor{0.5f, 0.5f};      // point of the parent's rectangle, 0..1 each way
    Vec2 pivot{0.5f, 0.5f};       // point of this rectangle that sits at the position
    Vec2 size{0, 0};              // width and height; 0 means "as the content"
    Vec3 scale{1, 1, 1};
    float rotation = 0;           // degrees about the axis out of the screen, anticlockwise
    float alpha = 1;              // group opacity applied to the object and its children
};

}  // namespace ludo
