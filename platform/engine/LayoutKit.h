// The builders every scene layout uses: placed objects, pictures, labels, buttons, input
// fields and dialog panels in the 720 x 1280 space (centre origin, y up). Scenes differ only in
// the look of their labels and buttons, which they pass in; the building is done here.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Transform.h"

namespace ludo {

class Button;
class GameObject;
class Image;
class InputField;
class Text;

namespace layout {

inline constexpr Color kWhite{1, 1, 1, 1};

// How a button's caption is drawn and whether the button greys out while it cannot be pressed.
struct ButtonLook {
    std::string captionName = "Label";  // the caption's child object
    int fontSize = 30;
    Color colour = kWhite;
    Vec2 inset{16, 8};  // the caption's box is the button's less this
    bool captionWhenEmpty = false;  // a child for the caption even when there is none yet
    bool dimWhenDisabled = true;
};

GameObject& at(GameObject& parent, std::string name, Vec2 position, Vec2 size = {});
Image& picture(GameObject& object, std::string name, Color tint = {});
Text& label(GameObject& parent, std::string name, std::string text, Vec2 position, int fontSize = 30,
            Color colour = kWhite, Vec2 size = {});
// A picture with a caption child and a Button bound to onClick.
Button& button(GameObject& parent, std::string name, std::string caption, Vec2 position, Vec2 size,
               std::string pictureName, std::function<void()> onClick = {}, const ButtonLook& look = {});
// A light box that is the field; its hint shows while it is empty.
InputField& inputField(GameObject& parent, std::string name, std::string hint, Vec2 position, Vec2 size);
// A dialog panel: a dim full-screen backdrop that takes presses, the panel, its title.
GameObject& dialog(GameObject& parent, std::string name, std::string title, Vec2 size);
// A full-screen canvas object with a background picture.
GameObject& canvas(GameObject& parent, std::string name, Color tint);

}  // namespace layout
}  // namespace ludo
