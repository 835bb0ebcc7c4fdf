// Hit testing, presses and text editing.
#include "platform/sdl/InputRouter.h"

#include <cctype>

#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Toggle.h"

namespace ludo::sdl {
namespace {

// Turns pointer, text and key events into presses on controls and edits of one input field. A
// pointer down remembers the control found by controlAt, and a pointer up acts if it finds the
// same one again. Releasing on a usable input field gives it the focus; text and keys then go to
// that field until endEdit, and otherwise Escape goes to the back listener. The pressed control
// and the edited field are held as handles between events.
bool isControl(const GameObject& o) {
    return o.getComponent<Button>() || o.getComponent<Toggle>() || o.getComponent<InputField>();
}

// A control takes the pointer even without an image. For other objects one enabled Image with a
// picture is enough; an Image without one lets the press through to what lies beneath.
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
        // UTF-8 continuation bytes have the form 10xxxxxx, so bytes go until one that is not: for
        // C3 A9, A9 is removed and the loop goes on, then C3 is removed and ends it.
        if ((last & 0xC0) != 0x80) break;
    }
}

// An integer field takes digits, and a minus sign only as the first character of an empty field:
// "-1-2" typed there becomes "-12".
std::string filtered(const InputField& f, const std::string& typed) {
    if (f.content() != InputField::Content::Integer) return typed;
    std::string out;
    for (char c : typed)
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && f.text().empty() && out.empty())) out += c;
    return out;
}

}  // namespace

GameObject* InputRouter::controlAt(Engine& engine, Vec2 logical) const {
    GameObject* top = nullptr;
    walk(engine.roots(), Affine{}, content_, [&](const Placed& at) {
        if (at.alpha <= 0.001f) return false;  // a faded-out screen takes no presses
        // The point is carried back into the object's own space, so turned and scaled objects are
        // tested exactly; that needs an invertible transform. Later matches replace earlier ones,
        // so the last object visited wins.
        if (at.rect.width > 0 && at.rect.height > 0 && at.toScreen.invertible() && takesPointer(*at.object) &&
            at.rect.contains(at.toScreen.inverse().apply(logical)))
            top = at.object;
        return true;
    });
    for (GameObject* o = top; o; o = o->parent())
        if (isControl(*o)) return o;
    return nullptr;
}

const InputField* InputRouter::editing() const {
    return editing_.get();
}

void InputRouter::focus(InputField* field) {
    // Pressing the field already being edited leaves the edit and the text input running.
    if (field && field == editing()) return;
    endEdit();
    editing_ = Handle<InputField>(field);
    if (field && textInput_) textInput_(true);
}

void InputRouter::endEdit() {
    auto* field = const_cast<InputField*>(editing());
    // Cleared before the calls below, so code they run that asks for the edited field finds none.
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
            GameObject* target = controlAt(engine, e.position);
            pressed_ = target ? target->handle() : Handle<GameObject>();
            // A press on the edited field itself keeps the edit open; one on another control or on
            // nothing ends it.
            if (field && (!target || target->getComponent<InputField>() != field)) endEdit();
            return target != nullptr;
        }
        case InputEvent::Kind::PointerUp: {
            GameObject* target = controlAt(engine, e.position);
            // Without the test of pressed_, a release over nothing with no press before it would
            // compare null with null and go on to use a null target.
            const bool same = pressed_ && target == pressed_.get();
            // Forgotten before the control acts, so its handler already sees no press in progress.
            pressed_ = {};
            if (!same) return false;
            if (auto* b = target->getComponent<Button>()) return b->click();
            if (auto* t = target->getComponent<Toggle>()) return t->press();
            if (auto* f = target->getComponent<InputField>(); f && f->interactable() && f->isActiveAndEnabled()) {
                focus(f);
                return true;
            }
            return false;
        }
        case InputEvent::Kind::PointerCancel:
            pressed_ = {};
            return false;
        case InputEvent::Kind::Text: {
            if (!field) return false;
            std::string add = filtered(*field, e.text);
            // Keep within the limit here, on a character boundary: the field itself cuts bytes.
            if (const int limit = field->characterLimit(); limit > 0) {
                const std::size_t room = field->text().size() < static_cast<std::size_t>(limit)
                                             ? static_cast<std::size_t>(limit) - field->text().size() : 0;
                if (add.size() > room) {
                    // One byte too many is kept on purpose, and popCharacter then removes the
                    // character that byte belongs to. With room for 4 bytes, "ab" and a three-byte
                    // character are cut to 5 bytes, and the pop leaves "ab".
                    add.resize(room + 1);
                    popCharacter(add);
                }
            }
            if (!add.empty()) field->type(field->text() + add, false);
            return true;
        }
        case InputEvent::Kind::Key:
            if (field) {
                if (e.key == Key::Backspace) {
                    std::string t = field->text();
                    popCharacter(t);
                    field->type(std::move(t), false);
                } else if (e.key == Key::Return || e.key == Key::Escape) {
                    endEdit();
                }
                // During an edit every key counts as used, so an Escape that ends the edit does
                // not also go back.
                return true;
            }
            if (e.key == Key::Escape && back_) return back_();
            return false;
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

}  // namespace ludo::sdl
