// The core's own input and where it goes. The window turns SDL events into InputEvents in
// logical units; the router finds what is under the pointer and acts on it, and says whether
// the event was used. The object under the pointer is the topmost drawn one that takes the
// pointer (an enabled Image, a Button, Toggle or InputField); from there the press goes to the
// nearest Button, Toggle or InputField on it or above it, so a label or icon inside a button
// presses the button and a dialog drawn over the board keeps presses off the board. A press is
// a pointer down and up on the same control. An input field takes focus on a press and gets
// typed text until Return, a press elsewhere or Escape ends the edit.
//
// Every control that can be pressed answers the pointer on at least 44 x 44 logical units
// around its centre, however small its picture: a press that lands on no control but inside
// such an area goes to the control whose centre is nearest, so neighbours that lie closer than
// that (pawns sharing a square) each keep a part of their own. Anything drawn above a control
// (a dialog's backdrop) still keeps presses off it.
//
// The keyboard: Tab and Shift+Tab (and the arrow keys) move a focus through the controls that a
// press could reach now, in reading order; Enter or Space presses the focused control, or the
// default control (see KeyboardShortcut) when nothing is focused; the number keys focus the
// numbered controls that can be pressed, and the arrows then step among those. A pointer press
// drops the focus, so its ring shows only while the keyboard is in use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/engine/SceneGeometry.h"

namespace ludo {
class Engine;
class GameObject;
class InputField;
}  // namespace ludo

namespace ludo::screen {

enum class Key { Return, Backspace, Escape, Space, Tab, Up, Down, Left, Right, Number, Other };

// The smallest side of the area a control answers the pointer on, in logical units.
inline constexpr float kMinimumHitSide = 44;

struct InputEvent {
    enum class Kind { PointerDown, PointerUp, PointerCancel, Text, Key, Pause, Resume, Quit };
    Kind kind = Kind::PointerDown;
    Vec2 position;        // pointer events, logical units from the top-left
    std::string text;     // Text
    Key key = Key::Other; // Key
    bool shift = false;   // Key: with Shift held (Shift+Tab goes backwards)
    int number = 0;       // Key::Number: the digit 1..9

    static InputEvent of(Kind k) { return {k, {}, {}, Key::Other}; }
    static InputEvent pointer(Kind k, Vec2 at) { return {k, at, {}, Key::Other}; }
    static InputEvent typed(std::string s) { return {Kind::Text, {}, std::move(s), Key::Other}; }
    static InputEvent pressed(Key k, bool shift = false) { return {Kind::Key, {}, {}, k, shift}; }
    static InputEvent digit(int n) { return {Kind::Key, {}, {}, Key::Number, false, n}; }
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

    // The controls the keyboard can reach now (pressable, not covered), in reading order.
    std::vector<GameObject*> focusable(Engine& engine) const;
    // The focused control while it can still be pressed, else nullptr.
    GameObject* focused(Engine& engine) const;
    // Where the focus ring goes: the focused control's area on screen, in logical units.
    std::optional<LocalRect> focusRing(Engine& engine) const;

    // Told when editing starts (true) and ends (false): the window turns the platform's text
    // input on and off.
    void setTextInputListener(std::function<void(bool)> fn) { textInput_ = std::move(fn); }
    // Escape outside an edit (the platform's back key); returns whether it was used.
    void setBackListener(std::function<bool()> fn) { back_ = std::move(fn); }
    // The application going to the background (true) and coming back.
    void setPauseListener(std::function<void(bool)> fn) { pause_ = std::move(fn); }
    void setQuitListener(std::function<void()> fn) { quit_ = std::move(fn); }

private:
    struct HitMap;
    HitMap hitMap(Engine& engine) const;
    void focus(InputField* field);
    void endEdit();
    bool key(Engine& engine, const InputEvent& event);
    bool activate(GameObject& control);

    ContentSize content_;
    Handle<GameObject> pressed_;
    Handle<GameObject> focus_;
    Handle<InputField> editing_;
    std::function<void(bool)> textInput_;
    std::function<bool()> back_;
    std::function<void(bool)> pause_;
    std::function<void()> quit_;
};

}  // namespace ludo::screen
