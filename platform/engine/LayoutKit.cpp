// The layout builders of every scene.
#include "platform/engine/LayoutKit.h"

#include "platform/engine/DimWhenDisabled.h"

#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"

namespace ludo::layout {

// Scene objects are put together in layers: at() creates and places a child, picture() and label()
// put an Image or a Text on an object, and the larger builders combine these. A builder returns a
// reference to the part the caller is most likely to go on with, such as the Button or the
// dialog's root. Nothing is remembered here between calls, so names, sizes and parents come from
// the caller or from constants in the builder.
GameObject& at(GameObject& parent, std::string name, Vec2 position, Vec2 size) {
    GameObject& o = parent.createChild(std::move(name));
    o.transform().position = position;
    o.transform().size = size;
    return o;
}

Image& picture(GameObject& object, std::string name, Color tint) {
    Image& image = object.addComponent<Image>(std::move(name));
    image.setColor(tint);
    return image;
}

Text& label(GameObject& parent, std::string name, std::string text, Vec2 position, int fontSize,
            Color colour, Vec2 size) {
    GameObject& o = at(parent, std::move(name), position, size);
    Text& t = o.addComponent<Text>(std::move(text));
    t.setFontSize(fontSize);
    t.setColor(colour);
    return t;
}

Button& button(GameObject& parent, std::string name, std::string caption, Vec2 position, Vec2 size,
               std::string pictureName, std::function<void()> onClick, const ButtonLook& look) {
    GameObject& o = at(parent, std::move(name), position, size);
    picture(o, std::move(pictureName));
    // Without a caption no child is made, so code that fills one in later needs captionWhenEmpty.
    // With the default inset of 16 x 8, a 200 x 80 button gets a 184 x 72 caption box.
    if (!caption.empty() || look.captionWhenEmpty)
        label(o, look.captionName, std::move(caption), {0, 0}, look.fontSize, look.colour,
              {size.x - look.inset.x, size.y - look.inset.y});
    Button& b = o.addComponent<Button>();
    if (look.dimWhenDisabled) o.addComponent<DimWhenDisabled>();
    if (onClick) b.addClickListener(std::move(onClick));
    return b;
}

InputField& inputField(GameObject& parent, std::string name, std::string hint, Vec2 position, Vec2 size) {
    // The field's own text is the hint shown while it is empty, and the style of what is typed.
    GameObject& field = at(parent, std::move(name), position, size);
    picture(field, "panel_input", {1, 1, 1, 1});
    // The Text sits on the field object itself, next to the Image, not on a child as a button's
    // caption does.
    Text& shown = field.addComponent<Text>(std::move(hint));
    shown.setColor({0.35f, 0.37f, 0.45f, 1});
    shown.setFontSize(28);
    shown.setAlign(TextAlign::Left);
    return field.addComponent<InputField>();
}

GameObject& dialog(GameObject& parent, std::string name, std::string title, Vec2 size) {
    GameObject& root = at(parent, std::move(name), {0, 0}, {720, 1280});
    picture(root, "panel_background", {0, 0, 0, 0.55f});
    GameObject& panel = at(root, "Panel", {0, 0}, size);
    picture(panel, "dialog_box", {0.16f, 0.22f, 0.42f, 1});
    // y grows upwards from the panel's centre: a panel 600 high has its top edge at 300 and its
    // title at 250.
    label(panel, "Title", std::move(title), {0, size.y / 2 - 50}, 38, {1, 0.85f, 0.3f, 1}, {size.x - 40, 60});
    // Returning the root lets the caller handle backdrop and panel together; content goes under
    // the child named "Panel".
    return root;
}

GameObject& canvas(GameObject& parent, std::string name, Color tint) {
    GameObject& o = at(parent, std::move(name), {0, 0}, {720, 1280});
    picture(o, "panel_background", tint);
    return o;
}

}  // namespace ludo::layout
