// Hit testing, presses and text editing.
#include "platform/engine/InputRouter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/KeyboardShortcut.h"
#include "platform/engine/Toggle.h"

namespace ludo::screen {
namespace {

// Counts a control even when it is disabled, so a greyed-out button still stops a press from
// reaching what lies beneath it.
bool isControl(const GameObject& o) {
    return o.getComponent<Button>() || o.getComponent<Toggle>() || o.getComponent<InputField>();
}

// A control that a press would work on now.
bool pressable(const GameObject& o) {
    // The first kind found decides alone: a disabled Button makes the object unpressable even if
    // it also carries a working Toggle. activate() looks in the same order.
    if (auto* b = o.getComponent<Button>()) return b->interactable() && b->isActiveAndEnabled();
    if (auto* t = o.getComponent<Toggle>()) return t->interactable() && t->isActiveAndEnabled();
    if (auto* f = o.getComponent<InputField>()) return f->interactable() && f->isActiveAndEnabled();
    return false;
}

// A control takes the pointer without a picture of its own; another object needs an enabled Image
// with a picture name.
bool takesPointer(const GameObject& o) {
    if (isControl(o)) return true;
    for (auto* img : o.getComponents<Image>())
        if (img->enabled() && !img->picture().empty()) return true;
    return false;
}

// Removes the last UTF-8 character.
void popCharacter(std::string& s) {
    while (!s.empty()) {
        const unsigned char last = static_cast<unsigned char>(s.back());
        s.pop_back();
        // Bytes of the form 10xxxxxx continue a character, so removal goes on until its first byte
        // is gone. For C3 A9, A9 is dropped and the loop continues, then C3 is dropped and it
        // stops.
        if ((last & 0xC0) != 0x80) break;
    }
}

// An Integer field keeps digits, and a minus only as the first character of an empty field: "-1-2"
// gives "-12" there, but "12" when the field already holds "5".
std::string filtered(const InputField& f, const std::string& typed) {
    if (f.content() != InputField::Content::Integer) return typed;
    std::string out;
    for (char c : typed)
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && f.text().empty() && out.empty())) out += c;
    return out;
}

}  // namespace

// Everything the pointer can land on, from one walk in drawing order: each object that takes
// the pointer with its rectangle, and each control with the box (on screen) of its own
// rectangle and those of the pictures inside it.
struct InputRouter::HitMap {
    struct Taker {
        GameObject* object;
        Affine toLocal;
        LocalRect rect;
        // Position in the walk: a higher number is drawn later, hence on top. Takers and targets
        // share one counter, so their orders can be compared.
        int order;
    };
    struct Target {
        GameObject* control;
        int order;
        // Starts inside out, so the first corner sets all four sides through min and max, and a
        // box that got no corner is recognised by right being less than left.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        Vec2 centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
        // The box grown to the smallest hit side about its centre.
        bool reaches(Vec2 p) const {
            const Vec2 c = centre();
            // A box 20 wide and 60 high reaches 22 to each side and 30 up and down: only the short
            // side grows.
            const float hw = std::max(right - left, kMinimumHitSide) / 2, hh = std::max(bottom - top, kMinimumHitSide) / 2;
            return std::fabs(p.x - c.x) <= hw && std::fabs(p.y - c.y) <= hh;
        }
    };
    std::vector<Taker> takers;
    std::vector<Target> targets;

    const Taker* topAt(Vec2 p) const {
        // Takers are stored in drawing order, so going backwards meets the topmost first. The
        // point is brought into the object's own space, which keeps the test exact for rotated or
        // scaled rectangles.
        for (auto it = takers.rbegin(); it != takers.rend(); ++it)
            if (it->rect.contains(it->toLocal.apply(p))) return &*it;
        return nullptr;
    }

    GameObject* controlAt(Vec2 p) const {
        // A control found by climbing from the topmost object is returned even when it is
        // disabled, so the press does not slip through to a neighbour.
        const Taker* top = topAt(p);
        if (top)
            for (GameObject* o = top->object; o; o = o->parent())
                if (isControl(*o)) return o;
        // Nothing drawn there presses: the nearest pressable control whose area reaches the
        // point, unless something drawn above that control covers the point.
        const Target* best = nullptr;
        float bestDistance = 0;
        for (const auto& t : targets) {
            // With a backdrop of order 9 under the point, a button of order 5 is covered and
            // skipped, while one of order 12 still competes.
            if ((top && t.order < top->order) || !pressable(*t.control) || !t.reaches(p)) continue;
            const Vec2 c = t.centre();
            const float d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
            // Squared distances are enough for comparing. On a tie the later target wins, which is
            // the one drawn on top.
            if (!best || d <= bestDistance) best = &t, bestDistance = d;
        }
        return best ? best->control : nullptr;
    }

    const Target* targetOf(const GameObject* control) const {
        for (const auto& t : targets)
            if (t.control == control) return &t;
        return nullptr;
    }
};

InputRouter::HitMap InputRouter::hitMap(Engine& engine) const {
    HitMap map;
    // Holds positions in targets rather than pointers, because the vector may move its elements as
    // it grows.
    std::unordered_map<const GameObject*, std::size_t> index;
    int order = 0;
    walk(engine.roots(), Affine{}, content_, [&](const Placed& at) {
        if (at.alpha <= 0.001f) return false;  // a faded-out screen takes no presses
        GameObject& o = *at.object;
        // Counted before the object is recorded, so a control and its own picture share one order
        // and the control does not count as covered by itself.
        ++order;
        if (isControl(o)) {
            index[&o] = map.targets.size();
            map.targets.push_back({&o, order});
        }
        // An object scaled to nothing has no inverse transform, so a point could not be brought
        // into its space.
        if (at.rect.width > 0 && at.rect.height > 0 && at.toScreen.invertible() && takesPointer(o)) {
            map.takers.push_back({&o, at.toScreen.inverse(), at.rect, order});
            const LocalRect& r = at.rect;
            // All four corners are needed, since under rotation each may become an extreme: a 100
            // x 20 picture turned a quarter fills a 20 x 100 box.
            const Vec2 corners[4] = {at.toScreen.apply({r.left, r.top}), at.toScreen.apply({r.left + r.width, r.top}),
                                     at.toScreen.apply({r.left, r.top + r.height}),
                                     at.toScreen.apply({r.left + r.width, r.top + r.height})};
            // The climb starts at the object itself and runs to the root, so a picture widens each
            // control it sits in, not just the nearest. This relies on a parent being walked
            // before its children.
            for (GameObject* up = &o; up; up = up->parent()) {
                auto found = index.find(up);
                if (found == index.end()) continue;
                auto& t = map.targets[found->second];
                for (const Vec2& c : corners) {
                    t.left = std::min(t.left, c.x), t.right = std::max(t.right, c.x);
                    t.top = std::min(t.top, c.y), t.bottom = std::max(t.bottom, c.y);
                }
            }
        }
        return true;
    });
    // A control with nothing drawn has no place on screen.
    std::erase_if(map.targets, [](const HitMap::Target& t) { return t.right < t.left; });
    return map;
}

GameObject* InputRouter::controlAt(Engine& engine, Vec2 logical) const {
    return hitMap(engine).controlAt(logical);
}

std::vector<GameObject*> InputRouter::focusable(Engine& engine) const {
    // One map serves the whole search; controlAt(engine, ...) would walk the scene again for each
    // control. The pointers collected below point into it.
    const HitMap map = hitMap(engine);
    std::vector<const HitMap::Target*> reachable;
    // A control counts as reachable only if a press at its centre would land on it, so one covered
    // there is left out even when its edges show.
    for (const auto& t : map.targets)
        if (pressable(*t.control) && map.controlAt(t.centre()) == t.control) reachable.push_back(&t);
    // Reading order: rows from the top (centres within a few units count as one row), then
    // left to right.
    std::stable_sort(reachable.begin(), reachable.end(),
                     [](const auto* a, const auto* b) { return a->centre().y < b->centre().y; });
    std::vector<std::vector<const HitMap::Target*>> rows;
    for (const auto* t : reachable) {
        // Measured from the first control of the row, not the previous one, so that a row cannot
        // drift downwards: centres at 100, 108 and 116 give a row of two and then a new row, as
        // 116 is 16 below 100.
        if (rows.empty() || t->centre().y - rows.back().front()->centre().y > 12) rows.emplace_back();
        rows.back().push_back(t);
    }
    std::vector<GameObject*> out;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const auto* a, const auto* b) { return a->centre().x < b->centre().x; });
        for (const auto* t : row) out.push_back(t->control);
    }
    return out;
}

// Gives nullptr while the control is covered or disabled but leaves focus_ alone, so the focus
// returns once the control can be pressed again.
GameObject* InputRouter::focused(Engine& engine) const {
    GameObject* f = focus_.get();
    if (!f || !pressable(*f)) return nullptr;
    const HitMap map = hitMap(engine);
    const auto* t = map.targetOf(f);
    return t && map.controlAt(t->centre()) == f ? f : nullptr;
}

// Makes the same checks as focused(), but keeps the map at hand to read the box from it.
std::optional<LocalRect> InputRouter::focusRing(Engine& engine) const {
    GameObject* f = focus_.get();
    if (!f || !pressable(*f)) return std::nullopt;
    const HitMap map = hitMap(engine);
    const auto* t = map.targetOf(f);
    if (!t || map.controlAt(t->centre()) != f) return std::nullopt;
    // This is the drawn box, not the one grown to the minimum hit side.
    return LocalRect{t->left, t->top, t->right - t->left, t->bottom - t->top};
}

const InputField* InputRouter::editing() const {
    return editing_.get();
}

void InputRouter::focus(InputField* field) {
    // Pressing the field already being edited must not end its edit and notify its end-edit
    // listeners.
    if (field && field == editing()) return;
    // The old edit ends first, so the text input listener hears false before true. A null field
    // just ends the edit.
    endEdit();
    editing_ = Handle<InputField>(field);
    if (field && textInput_) textInput_(true);
}

void InputRouter::endEdit() {
    auto* field = const_cast<InputField*>(editing());
    // Cleared before the listeners run, so a nested endEdit() from one of them finds no field and
    // returns instead of notifying twice.
    editing_ = {};
    if (!field) return;
    if (textInput_) textInput_(false);
    field->endEdit();
}

bool InputRouter::handle(Engine& engine, const InputEvent& e) {
    auto* field = const_cast<InputField*>(editing());
    if (field && !field->isActiveAndEnabled()) {
        // The field went away while being edited: nobody is left to finish it.
        editing_ = {};
        if (textInput_) textInput_(false);
        field = nullptr;
    }
    switch (e.kind) {
        case InputEvent::Kind::PointerDown: {
            focus_ = {};
            GameObject* target = controlAt(engine, e.position);
            // Kept as a handle because the control may be destroyed before the pointer comes up.
            pressed_ = target ? target->handle() : Handle<GameObject>();
            if (field && (!target || target->getComponent<InputField>() != field)) endEdit();
            return target != nullptr;
        }
        case InputEvent::Kind::PointerUp: {
            GameObject* target = controlAt(engine, e.position);
            // Without the test of pressed_, a press and release on empty space would compare
            // nullptr with nullptr and pass as a click.
            const bool same = pressed_ && target == pressed_.get();
            // Cleared before activate(), so code run by the click no longer sees the control as
            // pressed.
            pressed_ = {};
            if (!same) return false;
            return activate(*target);
        }
        case InputEvent::Kind::PointerCancel:
            pressed_ = {};
            return false;
        case InputEvent::Kind::Text: {
            if (!field) return false;
            std::string add = filtered(*field, e.text);
            // Keep within the limit here, on a character boundary: the field itself cuts bytes.
            if (const int limit = field->characterLimit(); limit > 0) {
                // The limit counts bytes. The comparison guards the unsigned subtraction, which
                // would wrap to a huge room if the text were already over the limit.
                const std::size_t room = field->text().size() < static_cast<std::size_t>(limit)
                                             ? static_cast<std::size_t>(limit) - field->text().size() : 0;
                if (add.size() > room) {
                    // One byte too many is kept so that popCharacter removes the character
                    // crossing the limit whole. With room 2, "a" followed by a two-byte character
                    // is cut to 3 bytes and then to "a"; "xyz" becomes "xy".
                    add.resize(room + 1);
                    popCharacter(add);
                }
            }
            // type() replaces the whole text, hence the old text in front. Passing false keeps
            // end-edit listeners quiet until endEdit().
            if (!add.empty()) field->type(field->text() + add, false);
            return true;
        }
        case InputEvent::Kind::Key:
            if (field) {
                if (e.key == Key::Backspace) {
                    std::string t = field->text();
                    popCharacter(t);
                    field->type(std::move(t), false);
                    return true;
                }
                // Escape is used up here, so during an edit it does not reach the back listener.
                if (e.key == Key::Return || e.key == Key::Escape) {
                    endEdit();
                    return true;
                }
                // Swallowed so that a space or digit typed into the field does not also press or
                // focus a control.
                if (e.key != Key::Tab) return true;  // typed keys arrive as text
                // Tab ends the edit and then goes on to key() to move the focus.
                endEdit();
            }
            return key(engine, e);
        case InputEvent::Kind::Pause:
        case InputEvent::Kind::Resume:
            if (pause_) pause_(e.kind == InputEvent::Kind::Pause);
            return true;
        case InputEvent::Kind::Quit:
            if (quit_) quit_();
            return true;
    }
    return false;
}

// Return and Space come through here as well as pointer presses, so both act on a control alike.
bool InputRouter::activate(GameObject& control) {
    if (auto* b = control.getComponent<Button>()) return b->click();
    if (auto* t = control.getComponent<Toggle>()) return t->press();
    if (auto* f = control.getComponent<InputField>(); f && f->interactable() && f->isActiveAndEnabled()) {
        focus(f);
        return true;
    }
    return false;
}

bool InputRouter::key(Engine& engine, const InputEvent& e) {
    // Returns the shortcut itself, so it serves both as a test and to read the order; a null
    // object gives nullptr.
    auto numbered = [](const GameObject* o) {
        auto* k = o ? o->getComponent<KeyboardShortcut>() : nullptr;
        return k && k->role == KeyboardShortcut::Role::Numbered ? k : nullptr;
    };
    switch (e.key) {
        case Key::Escape:
            return back_ && back_();
        case Key::Return:
        case Key::Space: {
            if (GameObject* f = focused(engine)) return activate(*f);
            // With several default controls, the first in reading order is pressed.
            for (GameObject* o : focusable(engine))
                if (auto* k = o->getComponent<KeyboardShortcut>(); k && k->role == KeyboardShortcut::Role::Default)
                    return activate(*o);
            return false;
        }
        case Key::Number: {
            std::vector<GameObject*> group;
            for (GameObject* o : focusable(engine))
                if (numbered(o)) group.push_back(o);
            std::stable_sort(group.begin(), group.end(),
                             [&](GameObject* a, GameObject* b) { return numbered(a)->order < numbered(b)->order; });
            // The digit is a place in the sorted group, not an order value: with orders 10, 20 and
            // 30, key 2 focuses the control of order 20. It moves the focus without pressing.
            if (e.number < 1 || e.number > static_cast<int>(group.size())) return false;
            focus_ = group[static_cast<std::size_t>(e.number - 1)]->handle();
            return true;
        }
        case Key::Tab:
        case Key::Up:
        case Key::Down:
        case Key::Left:
        case Key::Right: {
            std::vector<GameObject*> ring = focusable(engine);
            GameObject* current = focused(engine);
            // The arrows step among the numbered controls while one of them has the focus.
            if (e.key != Key::Tab && numbered(current)) {
                std::erase_if(ring, [&](GameObject* o) { return !numbered(o); });
                std::stable_sort(ring.begin(), ring.end(),
                                 [&](GameObject* a, GameObject* b) { return numbered(a)->order < numbered(b)->order; });
            }
            if (ring.empty()) {
                focus_ = {};
                return false;
            }
            const bool back = e.key == Key::Tab ? e.shift : (e.key == Key::Up || e.key == Key::Left);
            auto at = std::find(ring.begin(), ring.end(), current);
            std::size_t next = 0;
            // Without a current control the step enters at an end: forwards at the first,
            // backwards at the last.
            if (at == ring.end()) next = back ? ring.size() - 1 : 0;
            else {
                const std::size_t i = static_cast<std::size_t>(at - ring.begin());
                // The size is added before subtracting so the index stays non-negative: from 0 in
                // a ring of 3, (0 + 3 - 1) % 3 gives 2, the last.
                next = back ? (i + ring.size() - 1) % ring.size() : (i + 1) % ring.size();
            }
            focus_ = ring[next]->handle();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace ludo::screen
