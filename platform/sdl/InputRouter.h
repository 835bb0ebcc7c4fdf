// The core's own input and where it goes. The window turns SDL events into InputEvents in
// logical units; the router finds what is under the pointer and acts on it, and says whether
// the event was used. The object under the pointer is the topmost drawn one that takes the
// pointer (an enabled Image, a Button, Toggle or InputField); from there the press goes to the
// nearest Button, Toggle or InputField on it or above it, so a label or icon inside a button
// presses the button and a dialog drawn over the board keeps presses off the board. A press is
// a pointer down and up on the same control. An input field takes focus on a press and gets
// typed text until Return, a press elsewhere or Escape ends the edit.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/sdl/SceneGeometry.h"

namespace ludo {
class Engine;
class GameObject;
class InputField;
}  // namespace ludo

namespace ludo::sdl {

enum class Key { Return, Backspace, Escape, Other };

struct InputEvent {
    enum class Kind { PointerDown, PointerUp, PointerCancel, Text, Key, Pause, Resume, Quit };
    Kind kind = Kind::PointerDown;
    Vec2 position;        // pointer events, logical units from the top-left
    std::string text;     // Text
    Key key = Key::Other; // Key

    static InputEvent of(Kind k) { return {k, {}, {}, Key::Other}; }
    static InputEvent pointer(Kind k, Vec2 at) { return {k, at, {}, Key::Other}; }
    static InputEvent typed(std::string s) { return {Kind::Text, {}, std::move(s), Key::Other}; }
    static InputEvent pressed(Key k) { return {Kind::Key, {}, {}, k}; }
};

class InputRouter {
public:
    explicit InputRouter(ContentSize content) : content_(std::move(content)) {}

    bool handle(Engine& engine, const InputEvent& event);

    // The object that would take a press at this logical point (the control, after bubbling),
    // or nullptr.
    GameObject* controlAt(Engine& engine, Vec2 logical) const;
    const InputField* editing() const;
    // The control under a pointer that is down, drawn darker until the pointer comes up.
    const GameObject* pressed() const { return pressed_.get(); }

    // Told when editing starts (true) and ends (false): the window turns the platform's text
    // input on and off.
    void setTextInputListener(std::function<void(bool)> fn) { textInput_ = std::move(fn); }
    // Escape outside an edit (the platform's back key); returns whether it was used.
    void setBackListener(std::function<bool()> fn) { back_ = std::move(fn); }
    // The application going to the background (true) and coming back.
    void setPauseListener(std::function<void(bool)> fn) { pause_ = std::move(fn); }
    void setQuitListener(std::function<void()> fn) { quit_ = std::move(fn); }

private:
    void focus(InputField* field);
    void endEdit();

    ContentSize content_;
    Handle<GameObject> pressed_;
    Handle<InputField> editing_;
    std::function<void(bool)> textInput_;
    std::function<bool()> back_;
    std::function<void(bool)> pause_;
    std::function<void()> quit_;
};

}  // namespace ludo::sdl
