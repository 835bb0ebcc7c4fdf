// Affine maps of scene objects and the drawing-order walk.
#include "platform/engine/SceneGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/engine/GameObject.h"

namespace ludo::screen {

// Works out where scene objects land on the output and visits them in drawing order. walk() starts
// from screenRoot() and goes depth first, parent before children, handing each object's placement
// down so that place() can build the child's map, rectangle and alpha on it. centreOf() searches
// with the same walk, so it agrees with what is drawn given the same content sizes. In a.then(b)
// the map b is applied first and a second, so chains read from the outermost step to the
// innermost.
Affine Affine::then(const Affine& l) const {
    return {a * l.a + c * l.b, b * l.a + d * l.b, a * l.c + c * l.d, b * l.c + d * l.d,
            a * l.tx + c * l.ty + tx, b * l.tx + d * l.ty + ty};
}

bool Affine::invertible() const { return std::fabs(a * d - b * c) > 1e-9f; }

// Check invertible() first: a scale of 0 makes det 0, and the divisions below then give no usable
// map.
Affine Affine::inverse() const {
    const float det = a * d - b * c;
    Affine r{d / det, -b / det, -c / det, a / det, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Affine Affine::rotate(float degrees) {
    // Anticlockwise as the eye sees it; with y down that is a negative angle in the maths sense.
    const float r = -degrees * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    // For 90 degrees cs is 0 and sn is -1, so the point (1, 0) goes to (0, -1), which is up on the
    // screen.
    return {cs, sn, -sn, cs, 0, 0};
}

Placed place(const GameObject& object, const Placed& parent, const ContentSize& content) {
    const Transform& t = object.transform();
    Vec2 size = t.size;
    // Only the missing side is taken from the content: a size of 200 x 0 with content of 150 x 40
    // becomes 200 x 40.
    if ((size.x <= 0 || size.y <= 0) && content) {
        Vec2 c = content(object);
        if (size.x <= 0) size.x = c.x;
        if (size.y <= 0) size.y = c.y;
    }
    const LocalRect& pr = parent.rect;
    // Anchor 0 is the parent's bottom edge; our frames grow downwards.
    const float ax = pr.left + t.anchor.x * pr.width;
    const float ay = pr.top + (1 - t.anchor.y) * pr.height;
    // Position y is subtracted because layouts count upwards. In a 720 x 1280 parent whose top
    // left is 0, 0, anchor (0.5, 0.5) and position (0, 100) give the point (360, 540). Scale
    // applies first, then rotation, then the move.
    const Affine local = Affine::translate(ax + t.position.x, ay - t.position.y)
                             .then(Affine::rotate(t.rotation))
                             .then(Affine::scale(t.scale.x, t.scale.y));
    Placed out;
    out.object = const_cast<GameObject*>(&object);
    out.toScreen = parent.toScreen.then(local);
    // The pivot becomes the local origin, so scaling and rotation turn about it: a centred pivot
    // on 100 x 40 gives left -50 and top -20.
    out.rect = {-t.pivot.x * size.x, -(1 - t.pivot.y) * size.y, size.x, size.y};
    // Alpha multiplies down the tree: 0.5 inside 0.5 shows at 0.25.
    out.alpha = parent.alpha * std::clamp(t.alpha, 0.0f, 1.0f);
    return out;
}

Placed screenRoot(const Affine& screen) {
    Placed root;
    root.toScreen = screen;
    root.rect = {0, 0, kLogicalWidth, kLogicalHeight};
    return root;
}

Affine letterbox(int outputWidth, int outputHeight) {
    // The smaller ratio fits both sides and the rest is split evenly: 720 x 1280 on an output of
    // 1080 x 2400 scales by 1.5 and leaves 240 above and below.
    const float s = std::min(outputWidth / kLogicalWidth, outputHeight / kLogicalHeight);
    return Affine::translate((outputWidth - kLogicalWidth * s) / 2, (outputHeight - kLogicalHeight * s) / 2)
        .then(Affine::scale(s, s));
}

namespace {
void walkFrom(GameObject& o, const Placed& parent, const ContentSize& content,
              const std::function<bool(const Placed&)>& visit) {
    // An inactive or dying object takes its whole subtree out of the walk.
    if (!o.activeInHierarchy() || o.isDestroying()) return;
    const Placed here = place(o, parent, content);
    // Returning false skips only this object's children; its siblings and the remaining roots are
    // still visited.
    if (!visit(here)) return;
    // A copy: a visitor may not change the tree, but a click run from elsewhere could have.
    for (GameObject* child : o.children()) walkFrom(*child, here, content, visit);
}
}  // namespace

void walk(const std::vector<GameObject*>& roots, const Affine& screen, const ContentSize& content,
          const std::function<bool(const Placed&)>& visit) {
    const Placed root = screenRoot(screen);
    for (GameObject* r : roots) walkFrom(*r, root, content, visit);
}

std::optional<Vec2> centreOf(const std::vector<GameObject*>& roots, const GameObject& object, const ContentSize& content) {
    std::optional<Vec2> found;
    walk(roots, {}, content, [&](const Placed& p) {
        if (p.object == &object)
            found = p.toScreen.apply({p.rect.left + p.rect.width / 2, p.rect.top + p.rect.height / 2});
        return !found;
    });
    // Stays empty when the object is not under these roots or the walk skipped it as inactive or
    // being destroyed.
    return found;
}

}  // namespace ludo::screen
