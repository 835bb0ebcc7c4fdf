// Where objects land: anchors, pivots, positions, sizes, scale and rotation of subtrees, group
// alpha, drawing order and letterboxing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/engine/SceneGeometry.h"

namespace ludo::screen {
namespace {

// Edges in screen space with y growing downwards, so top is the smaller number.
struct Box {
    float left, top, right, bottom;
};

// The screen-space bounds of a placed object's rectangle.
Box bounds(const Placed& p) {
    const LocalRect& r = p.rect;
    // All four corners are transformed, since after a turn any of them may be the leftmost or the
    // topmost.
    Vec2 c[4] = {p.toScreen.apply({r.left, r.top}), p.toScreen.apply({r.left + r.width, r.top}),
                 p.toScreen.apply({r.left, r.top + r.height}), p.toScreen.apply({r.left + r.width, r.top + r.height})};
    // Starts from a real corner. Starting from zeros would stretch the box to the screen's origin.
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (auto& v : c) {
        b.left = std::min(b.left, v.x), b.right = std::max(b.right, v.x);
        b.top = std::min(b.top, v.y), b.bottom = std::max(b.bottom, v.y);
    }
    return b;
}

// For tests in which the objects' sizes are set, so no size has to come from their content.
ContentSize noContent() {
    return [](const GameObject&) { return Vec2{}; };
}

TEST(SceneGeometry, TransformPlacesTheRectangleInItsParent) {
    struct Case {
        const char* what;
        Transform t;
        Box expected;  // in the 720 x 1280 space, y down
    };
    auto tf = [](Vec2 pos, Vec2 anchor, Vec2 pivot, Vec2 size, Vec3 scale = {1, 1, 1}, float rot = 0) {
        Transform t;
        t.position = pos, t.anchor = anchor, t.pivot = pivot, t.size = size, t.scale = scale, t.rotation = rot;
        return t;
    };
    // Worked out from the centre of the screen at (360, 640): a centred 100 x 50 box spans 310 to
    // 410 and 615 to 665. Turned by 90 degrees it is 50 wide and 100 high. With its pivot at the
    // top left and scale 2, that corner stays at (360, 640) and the box grows right and down to
    // (560, 740).
    const Case cases[] = {
        {"centred", tf({0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}), {310, 615, 410, 665}},
        {"y is up in layouts", tf({0, 100}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}), {310, 515, 410, 565}},
        {"bottom-left anchor and pivot", tf({10, 20}, {0, 0}, {0, 0}, {100, 50}), {10, 1210, 110, 1260}},
        {"top-right anchor and pivot", tf({-10, -20}, {1, 1}, {1, 1}, {100, 50}), {610, 20, 710, 70}},
        {"scale about the pivot", tf({0, 0}, {0.5f, 0.5f}, {0, 1}, {100, 50}, {2, 2, 1}), {360, 640, 560, 740}},
        {"quarter turn swaps the sides", tf({0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {1, 1, 1}, 90), {335, 590, 385, 690}},
    };
    for (const auto& c : cases) {
        headless::HeadlessDevice dev;
        GameObject& o = dev.engine().createObject("O");
        o.transform() = c.t;
        // Each case has its own device with a single object, placed straight under the screen root
        // without a walk.
        const Box b = bounds(place(o, screenRoot({}), noContent()));
        EXPECT_NEAR(b.left, c.expected.left, 0.01f) << c.what;
        EXPECT_NEAR(b.top, c.expected.top, 0.01f) << c.what;
        EXPECT_NEAR(b.right, c.expected.right, 0.01f) << c.what;
        EXPECT_NEAR(b.bottom, c.expected.bottom, 0.01f) << c.what;
    }
}

TEST(SceneGeometry, ParentsCarryScaleRotationAndAlphaToChildren) {
    headless::HeadlessDevice dev;
    GameObject& parent = dev.engine().createObject("Parent");
    parent.transform().size = {200, 200};
    parent.transform().scale = {0.5f, 0.5f, 1};
    parent.transform().rotation = 90;  // anticlockwise: a child to the right ends up above
    parent.transform().alpha = 0.5f;
    GameObject& child = parent.createChild("Child");
    child.transform().size = {20, 20};
    child.transform().position = {100, 0};
    child.transform().alpha = 0.5f;

    std::vector<Placed> seen;
    walk(dev.engine().roots(), {}, noContent(), [&](const Placed& p) {
        seen.push_back(p);
        // Returning true lets the walk go on into the children; false would leave out the child
        // this test is about.
        return true;
    });
    ASSERT_EQ(seen.size(), 2u);
    // The parent is visited before its child, so the second entry is the child.
    const Box b = bounds(seen[1]);
    EXPECT_NEAR((b.left + b.right) / 2, 360, 0.01f);
    EXPECT_NEAR((b.top + b.bottom) / 2, 640 - 50, 0.01f) << "100 to the right, halved, turned upwards";
    // 20 halved by the parent's scale. The child is square, so the quarter turn doesn't change its
    // width.
    EXPECT_NEAR(b.right - b.left, 10, 0.01f);
    // Alphas multiply down the tree: 0.5 x 0.5.
    EXPECT_FLOAT_EQ(seen[1].alpha, 0.25f);
}

TEST(SceneGeometry, WalkFollowsDrawingOrderAndSkipsHiddenSubtrees) {
    headless::HeadlessDevice dev;
    Engine& e = dev.engine();
    GameObject& a = e.createObject("A");
    a.createChild("A1").createChild("A1x");
    a.createChild("A2").setActive(false);
    // This child is not switched off itself. It must be left out because its parent A2 is.
    a.findChild("A2")->createChild("Hidden");
    GameObject& b = e.createObject("B");
    // Made after B but still visited before it: a whole subtree is finished before the next root
    // begins.
    a.createChild("A3");
    b.createChild("B1");
    e.find("A1")->setAsLastSibling();  // drawn over its siblings now

    std::vector<std::string> order;
    walk(e.roots(), {}, noContent(), [&](const Placed& p) {
        order.push_back(p.object->name());
        // The name was noted before this answer, so B itself is in the order and only B1 is left
        // out.
        return p.object->name() != "B";  // skip B's children
    });
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A3", "A1", "A1x", "B"}));
}

TEST(SceneGeometry, ZeroSizeTakesTheContentSize) {
    headless::HeadlessDevice dev;
    GameObject& o = dev.engine().createObject("Pawn");
    o.transform().size = {0, 30};
    // Only the width is 0, so only the width comes from the content's 40 x 52.
    const Placed p = place(o, screenRoot({}), [](const GameObject&) { return Vec2{40, 52}; });
    EXPECT_FLOAT_EQ(p.rect.width, 40);
    EXPECT_FLOAT_EQ(p.rect.height, 30) << "a set height stays";
}

TEST(SceneGeometry, LetterboxKeepsTheShapeAndCentres) {
    struct Case {
        int w, h;
        Vec2 topLeft, bottomRight;
    };
    // All three windows give a scale of 0.5, so the picture is 360 x 640. In a window 1000 wide,
    // (1000 - 360) / 2 = 320 is left on each side; in one 1000 high, (1000 - 640) / 2 = 180 above
    // and below.
    const Case cases[] = {
        {360, 640, {0, 0}, {360, 640}},
        {1000, 640, {320, 0}, {680, 640}},   // bars left and right
        {360, 1000, {0, 180}, {360, 820}},   // bars above and below
    };
    for (const auto& c : cases) {
        const Affine m = letterbox(c.w, c.h);
        const Vec2 tl = m.apply({0, 0}), br = m.apply({kLogicalWidth, kLogicalHeight});
        EXPECT_NEAR(tl.x, c.topLeft.x, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(tl.y, c.topLeft.y, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(br.x, c.bottomRight.x, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(br.y, c.bottomRight.y, 0.01f) << c.w << "x" << c.h;
        // There and back must give the same point, as is needed to turn a window position into a
        // logical one. A point off the corners and the centre tests scale and offset together.
        const Vec2 back = m.inverse().apply(m.apply({123, 456}));
        EXPECT_NEAR(back.x, 123, 0.01f);
        EXPECT_NEAR(back.y, 456, 0.01f);
    }
}

}  // namespace
}  // namespace ludo::screen
