// Presses, blocking, bubbling and text editing through the window's input routing, on a headless
// engine (no window needed: the router works in logical units).
#include <gtest/gtest.h>

#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Toggle.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/sdl/InputRouter.h"

namespace ludo::sdl {
namespace {

using Kind = InputEvent::Kind;

// Gives each test a fresh engine and router and feeds events straight to the router. The engine is
// a reference into dev, so dev must be declared first.
struct RouterFixture : ::testing::Test {
    headless::HeadlessDevice dev;
    Engine& engine = dev.engine();
    InputRouter router{[](const GameObject&) { return Vec2{}; }};

    // The scene measures from the centre of a 720 by 1280 canvas with y pointing up: the test's
    // {360, 640} becomes {0, 0}, and {400, 300} becomes {40, 340}.
    GameObject& box(const char* name, Vec2 centre, Vec2 size, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        // Logical top-left coordinates in the test, anchored positions in the scene.
        o.transform().position = {centre.x - 360, 640 - centre.y};
        o.transform().size = size;
        return o;
    }
    // Returns the answer to the release, which tells whether a control was pressed; the answer to
    // the pointer going down is not used.
    bool press(Vec2 at) {
        router.handle(engine, InputEvent::pointer(Kind::PointerDown, at));
        return router.handle(engine, InputEvent::pointer(Kind::PointerUp, at));
    }
    void key(Key k) { router.handle(engine, InputEvent::pressed(k)); }
    void type(const char* s) { router.handle(engine, InputEvent::typed(s)); }
};

TEST_F(RouterFixture, TopmostControlTakesThePressAndImagesOnTopBlockIt) {
    int under = 0, over = 0;
    // Under spans 210 to 510 across and Over 350 to 450, so a press at 400 lies on both and one at
    // 250 on Under alone.
    box("Under", {360, 640}, {300, 300}).addComponent<Button>().addClickListener([&] { ++under; });
    box("Over", {400, 640}, {100, 100}).addComponent<Button>().addClickListener([&] { ++over; });
    EXPECT_TRUE(press({400, 640}));
    EXPECT_TRUE(press({250, 640}));
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 1);
    EXPECT_FALSE(press({100, 100})) << "nothing there";

    // Created last, so it is drawn above both buttons. It has a picture but no button, and still
    // keeps the press from what lies beneath.
    GameObject& dialog = box("Dialog", {360, 640}, {400, 400});
    dialog.addComponent<Image>("panel_dialog");
    EXPECT_FALSE(press({250, 640})) << "a dialog drawn over the button keeps the press";
    EXPECT_EQ(under, 1);
    dialog.setActive(false);
    EXPECT_TRUE(press({250, 640}));
    dialog.setActive(true);
    dialog.transform().alpha = 0;
    EXPECT_TRUE(press({250, 640})) << "a faded-out screen does not block";
    // One press before the dialog, one while it was inactive and one while it was faded out.
    EXPECT_EQ(under, 3);
}

TEST_F(RouterFixture, PictureInsideAButtonPressesTheButton) {
    int clicks = 0;
    GameObject& pawn = box("Pawn", {200, 300}, {0, 0});  // no size of its own, as on the board
    auto& button = pawn.addComponent<Button>();
    button.addClickListener([&] { ++clicks; });
    GameObject& top = pawn.createChild("PawnTop");
    // The picture spans 180 to 220 across and 274 to 326 down around the pawn's centre, so {210,
    // 310} hits it and the press climbs to the parent's button.
    top.transform().size = {40, 52};
    top.addComponent<Image>("pawn_0");
    EXPECT_TRUE(press({210, 310}));
    EXPECT_EQ(clicks, 1);

    button.setInteractable(false);
    // The press is not merely ignored by the button: the router reports that nothing was pressed.
    EXPECT_FALSE(press({210, 310}));
    EXPECT_EQ(clicks, 1) << "a button that cannot be pressed is not pressed";
}

TEST_F(RouterFixture, PressNeedsDownAndUpOnTheSameControl) {
    int a = 0, b = 0;
    box("A", {200, 200}, {100, 100}).addComponent<Button>().addClickListener([&] { ++a; });
    box("B", {500, 200}, {100, 100}).addComponent<Button>().addClickListener([&] { ++b; });
    router.handle(engine, InputEvent::pointer(Kind::PointerDown, {200, 200}));
    // Neither button may fire: A was left before the release, and B never saw the pointer go down.
    EXPECT_FALSE(router.handle(engine, InputEvent::pointer(Kind::PointerUp, {500, 200})));
    router.handle(engine, InputEvent::pointer(Kind::PointerDown, {200, 200}));
    // A cancel forgets the control held down, so a later release over that same control does
    // nothing.
    router.handle(engine, InputEvent::of(Kind::PointerCancel));
    EXPECT_FALSE(router.handle(engine, InputEvent::pointer(Kind::PointerUp, {200, 200})));
    EXPECT_EQ(a + b, 0);
}

TEST_F(RouterFixture, RotatedAndScaledControlsAreHitWhereTheyAreDrawn) {
    int clicks = 0;
    // Scaled to 150 by 20 and turned upright, the bar reaches 75 above and below its centre but
    // only 10 to each side. The press at 710 is 70 below the centre, so it hits only if the
    // rotation is taken into account.
    GameObject& bar = box("Bar", {360, 640}, {300, 40});
    bar.transform().rotation = 90;
    bar.transform().scale = {0.5f, 0.5f, 1};
    bar.addComponent<Button>().addClickListener([&] { ++clicks; });
    EXPECT_FALSE(press({480, 640})) << "the long side now runs up and down";
    EXPECT_TRUE(press({360, 710}));
    EXPECT_FALSE(press({360, 800})) << "halved: 75 up and down from the centre";
    EXPECT_EQ(clicks, 1);
}

TEST_F(RouterFixture, TogglesFlip) {
    auto& t = box("Sound", {360, 640}, {80, 80}).addComponent<Toggle>();
    press({360, 640});
    EXPECT_TRUE(t.isOn());
    press({360, 640});
    EXPECT_FALSE(t.isOn());
}

TEST_F(RouterFixture, InputFieldEditsUntilReturnOrAPressElsewhere) {
    auto& field = box("Name", {360, 300}, {400, 60}).addComponent<InputField>();
    // The letter ë takes two bytes in UTF-8, so "Zoë" uses 4 of the 6 and leaves room for just
    // "ab" of the next text.
    field.setCharacterLimit(6);
    std::vector<std::string> ended;
    int changes = 0;
    field.addEndEditListener([&](const std::string& s) { ended.push_back(s); });
    field.addValueChangedListener([&](const std::string&) { ++changes; });
    std::vector<bool> textInput;
    router.setTextInputListener([&](bool on) { textInput.push_back(on); });

    type("x");
    EXPECT_EQ(field.text(), "") << "no field has focus yet";
    ASSERT_TRUE(press({360, 300}));
    EXPECT_EQ(router.editing(), &field);
    type("Zoë");
    type("abcdef");
    EXPECT_EQ(field.text(), "Zoëab") << "the limit counts bytes and stops there";
    field.setText("Zoëa");
    // Only one byte is left after the 5 of "Zoëa", and ü needs two, so the whole character is
    // refused.
    type("ü");
    EXPECT_EQ(field.text(), "Zoëa") << "a character that does not fit whole is not cut in half";
    field.setText("Zoëab");
    key(Key::Backspace);
    key(Key::Backspace);
    EXPECT_EQ(field.text(), "Zoë") << "backspace removes whole characters";
    EXPECT_TRUE(ended.empty());
    // Return reports the final text once and gives up the focus.
    key(Key::Return);
    EXPECT_EQ(ended, std::vector<std::string>{"Zoë"});
    EXPECT_EQ(router.editing(), nullptr);

    press({360, 300});
    // Pressing the field again resumes with the text it held, so the new character is added to
    // "Zoë".
    type("!");
    // The pointer going down is enough to end the edit, even over empty space; no release is sent.
    router.handle(engine, InputEvent::pointer(Kind::PointerDown, {360, 900}));
    EXPECT_EQ(ended.size(), 2u) << "a press elsewhere ends the edit";
    EXPECT_EQ(ended.back(), "Zoë!");
    // One pair for each of the two edits: on when the field gains focus, off when the edit ends.
    EXPECT_EQ(textInput, (std::vector<bool>{true, false, true, false}));
    EXPECT_GT(changes, 0);
}

TEST_F(RouterFixture, IntegerFieldsTakeDigitsOnly) {
    auto& field = box("Code", {360, 300}, {400, 60}).addComponent<InputField>();
    field.setContent(InputField::Content::Integer);
    press({360, 300});
    // Unwanted characters are dropped one by one; the letter and the space do not cause the whole
    // text to be refused.
    type("12a3 4");
    EXPECT_EQ(field.text(), "1234");
}

TEST_F(RouterFixture, EscapeOutsideAnEditIsTheBackKey) {
    int backs = 0;
    router.setBackListener([&] { return ++backs > 0; });
    // No field is being edited, so the key goes to the back listener.
    key(Key::Escape);
    EXPECT_EQ(backs, 1);
    std::vector<bool> pauses;
    router.setPauseListener([&](bool p) { pauses.push_back(p); });
    // Pausing and resuming reach one listener, told apart by its argument: true for a pause, false
    // for a resume.
    router.handle(engine, InputEvent::of(Kind::Pause));
    router.handle(engine, InputEvent::of(Kind::Resume));
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace ludo::sdl
