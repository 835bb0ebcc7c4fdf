// Presses, blocking, bubbling and text editing through the window's input routing, on a headless
// engine (no window needed: the router works in logical units).
#include <gtest/gtest.h>

#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/KeyboardShortcut.h"
#include "platform/engine/Toggle.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/engine/InputRouter.h"

namespace ludo::screen {
namespace {

using Kind = InputEvent::Kind;

// Feeds made-up pointer, key and text events to an InputRouter and checks which control in a
// headless scene answers. A test places objects with box or pressCounter, sends events, then reads
// the outcome from the returned bool, a click counter, or the router's focus and current edit. The
// router carries a held press, the focus and an open edit from one event to the next, so the order
// of calls matters. So does creation order, since later objects are drawn over earlier ones.
struct RouterFixture : ::testing::Test {
    headless::HeadlessDevice dev;
    Engine& engine = dev.engine();
    InputRouter router{[](const GameObject&) { return Vec2{}; }};

    // The scene's origin is the middle of a 720 x 1280 area with y pointing up, so centre (200,
    // 300) becomes position (-160, 340). The conversion takes no account of where a parent lies.
    GameObject& box(const char* name, Vec2 centre, Vec2 size, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        // Logical top-left coordinates in the test, anchored positions in the scene.
        o.transform().position = {centre.x - 360, 640 - centre.y};
        o.transform().size = size;
        return o;
    }
    // Returns the router's answer to the release; the one to the down event is dropped.
    bool press(Vec2 at) {
        router.handle(engine, InputEvent::pointer(Kind::PointerDown, at));
        return router.handle(engine, InputEvent::pointer(Kind::PointerUp, at));
    }
    bool key(Key k, bool shift = false) { return router.handle(engine, InputEvent::pressed(k, shift)); }
    bool digit(int n) { return router.handle(engine, InputEvent::digit(n)); }
    // The listener keeps a reference to count, so the counter must live as long as clicks can
    // arrive.
    Button& pressCounter(const char* name, Vec2 centre, Vec2 size, int& count, GameObject* parent = nullptr) {
        GameObject& o = box(name, centre, size, parent);
        o.addComponent<Image>("button_green");
        auto& b = o.addComponent<Button>();
        b.addClickListener([&count] { ++count; });
        return b;
    }
    std::string focusedName() {
        GameObject* f = router.focused(engine);
        return f ? f->name() : "";
    }
    void type(const char* s) { router.handle(engine, InputEvent::typed(s)); }
};

TEST_F(RouterFixture, TopmostControlTakesThePressAndImagesOnTopBlockIt) {
    int under = 0, over = 0;
    // Under spans 210 to 510 across and Over 350 to 450: x = 400 lies in both and goes to the
    // later one, x = 250 lies in Under alone.
    box("Under", {360, 640}, {300, 300}).addComponent<Button>().addClickListener([&] { ++under; });
    box("Over", {400, 640}, {100, 100}).addComponent<Button>().addClickListener([&] { ++over; });
    EXPECT_TRUE(press({400, 640}));
    EXPECT_TRUE(press({250, 640}));
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 1);
    EXPECT_FALSE(press({100, 100})) << "nothing there";

    // The dialog has no Button, yet its Image spans 160 to 560 across and covers the point at 250.
    // Being inactive and having alpha 0 each let one press through, which takes under from 1 to 3.
    GameObject& dialog = box("Dialog", {360, 640}, {400, 400});
    dialog.addComponent<Image>("panel_dialog");
    EXPECT_FALSE(press({250, 640})) << "a dialog drawn over the button keeps the press";
    EXPECT_EQ(under, 1);
    dialog.setActive(false);
    EXPECT_TRUE(press({250, 640}));
    dialog.setActive(true);
    dialog.transform().alpha = 0;
    EXPECT_TRUE(press({250, 640})) << "a faded-out screen does not block";
    EXPECT_EQ(under, 3);
}

TEST_F(RouterFixture, PictureInsideAButtonPressesTheButton) {
    int clicks = 0;
    // The pawn's own rectangle is empty. The child picture covers 180 to 220 across and 274 to 326
    // down, so (210, 310) lands on it and the press climbs to the parent's Button.
    GameObject& pawn = box("Pawn", {200, 300}, {0, 0});  // no size of its own, as on the board
    auto& button = pawn.addComponent<Button>();
    button.addClickListener([&] { ++clicks; });
    GameObject& top = pawn.createChild("PawnTop");
    top.transform().size = {40, 52};
    top.addComponent<Image>("pawn_0");
    EXPECT_TRUE(press({210, 310}));
    EXPECT_EQ(clicks, 1);

    button.setInteractable(false);
    EXPECT_FALSE(press({210, 310}));
    EXPECT_EQ(clicks, 1) << "a button that cannot be pressed is not pressed";
}

TEST_F(RouterFixture, PressNeedsDownAndUpOnTheSameControl) {
    int a = 0, b = 0;
    box("A", {200, 200}, {100, 100}).addComponent<Button>().addClickListener([&] { ++a; });
    box("B", {500, 200}, {100, 100}).addComponent<Button>().addClickListener([&] { ++b; });
    router.handle(engine, InputEvent::pointer(Kind::PointerDown, {200, 200}));
    EXPECT_FALSE(router.handle(engine, InputEvent::pointer(Kind::PointerUp, {500, 200})));
    router.handle(engine, InputEvent::pointer(Kind::PointerDown, {200, 200}));
    // The cancel forgets the press that A took, so the release that follows over A has nothing to
    // complete.
    router.handle(engine, InputEvent::of(Kind::PointerCancel));
    EXPECT_FALSE(router.handle(engine, InputEvent::pointer(Kind::PointerUp, {200, 200})));
    EXPECT_EQ(a + b, 0);
}

TEST_F(RouterFixture, RotatedAndScaledControlsAreHitWhereTheyAreDrawn) {
    int clicks = 0;
    GameObject& bar = box("Bar", {360, 640}, {300, 40});
    // Scaled, the bar is 150 x 20; turned, it reaches from 565 to 715 down the screen. The hit at
    // 710 depends on the turn, as a flat bar would end 10 units below its centre, or 22 with the
    // minimum press area.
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
    // The limit is in bytes: "Zoë" takes 4, because ë is two bytes in UTF-8, which leaves room for
    // the a and b of "abcdef".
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
    // Now 5 bytes are used and the two of ü would make 7, so it is refused. Setting the text from
    // code leaves the edit open, as the Backspace keys below show.
    field.setText("Zoëa");
    type("ü");
    EXPECT_EQ(field.text(), "Zoëa") << "a character that does not fit whole is not cut in half";
    field.setText("Zoëab");
    key(Key::Backspace);
    key(Key::Backspace);
    EXPECT_EQ(field.text(), "Zoë") << "backspace removes whole characters";
    EXPECT_TRUE(ended.empty());
    key(Key::Return);
    EXPECT_EQ(ended, std::vector<std::string>{"Zoë"});
    EXPECT_EQ(router.editing(), nullptr);

    press({360, 300});
    type("!");
    // The down event alone closes the edit; no release is needed.
    router.handle(engine, InputEvent::pointer(Kind::PointerDown, {360, 900}));
    EXPECT_EQ(ended.size(), 2u) << "a press elsewhere ends the edit";
    EXPECT_EQ(ended.back(), "Zoë!");
    EXPECT_EQ(textInput, (std::vector<bool>{true, false, true, false}));
    EXPECT_GT(changes, 0);
}

TEST_F(RouterFixture, IntegerFieldsTakeDigitsOnly) {
    auto& field = box("Code", {360, 300}, {400, 60}).addComponent<InputField>();
    field.setContent(InputField::Content::Integer);
    press({360, 300});
    // Characters are filtered one by one: the letter and the space are dropped, and the digits
    // around them stay.
    type("12a3 4");
    EXPECT_EQ(field.text(), "1234");
}

TEST_F(RouterFixture, EscapeOutsideAnEditIsTheBackKey) {
    int backs = 0;
    router.setBackListener([&] { return ++backs > 0; });
    key(Key::Escape);
    EXPECT_EQ(backs, 1);
    std::vector<bool> pauses;
    router.setPauseListener([&](bool p) { pauses.push_back(p); });
    router.handle(engine, InputEvent::of(Kind::Pause));
    router.handle(engine, InputEvent::of(Kind::Resume));
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

TEST_F(RouterFixture, TabWalksTheReachableControlsInReadingOrderAndEnterPressesTheFocusedOne) {
    int left = 0, right = 0, below = 0, off = 0, ok = 0;
    // Right is created first and Left lies 5 units lower, so neither creation order nor strict
    // height would put Left first. Nearly equal heights count as one row, read from left to right.
    pressCounter("Right", {500, 300}, {120, 60}, right);
    pressCounter("Left", {200, 305}, {120, 60}, left);  // the same row, a few units lower
    pressCounter("Below", {360, 600}, {120, 60}, below);
    pressCounter("Off", {360, 900}, {120, 60}, off).setInteractable(false);

    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(key(Key::Tab));
        order.push_back(focusedName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Left", "Right", "Below", "Left"})) << "a button that cannot be pressed is skipped";
    // From Left, the first step back wraps round to Below and the second reaches Right.
    key(Key::Tab, true);
    key(Key::Tab, true);
    EXPECT_EQ(focusedName(), "Right") << "Shift+Tab goes back round";
    auto ring = router.focusRing(engine);
    ASSERT_TRUE(ring);
    EXPECT_NEAR(ring->left, 440, 0.5f);
    EXPECT_NEAR(ring->width, 120, 0.5f);
    // Both keys press the focused button and leave the focus on it, so right reaches 2.
    EXPECT_TRUE(key(Key::Return));
    EXPECT_TRUE(key(Key::Space));
    EXPECT_EQ(right, 2);

    // A dialog over everything: only its own button is reachable, and the old focus is gone.
    GameObject& dialog = box("Dialog", {360, 640}, {720, 1280});
    dialog.addComponent<Image>("panel_background");
    pressCounter("Ok", {360, 640}, {200, 80}, ok, &dialog).gameObject().transform().position = {0, 0};
    // No event has been sent since the dialog appeared, so focused has to check at the time of the
    // call whether the control can still be reached.
    EXPECT_EQ(router.focused(engine), nullptr);
    EXPECT_FALSE(router.focusRing(engine));
    EXPECT_FALSE(key(Key::Return)) << "no focus and no default control: Enter does nothing";
    key(Key::Tab);
    EXPECT_EQ(focusedName(), "Ok");
    key(Key::Tab);
    EXPECT_EQ(focusedName(), "Ok");
    key(Key::Return);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(left + below + off, 0);

    // A pointer press drops the focus (its ring shows only while the keyboard is in use).
    press({360, 640});
    EXPECT_EQ(router.focused(engine), nullptr);
    EXPECT_EQ(ok, 2);
}

TEST_F(RouterFixture, SpaceRollsTheDefaultControlAndNumbersChooseAmongTheLitOnes) {
    int rolls = 0;
    Button& die = pressCounter("Die", {360, 1000}, {96, 96}, rolls);
    // The Default role lets Space press the die with no focus set, but not while the die is not
    // interactable.
    die.gameObject().addComponent<KeyboardShortcut>(KeyboardShortcut::Role::Default);
    die.setInteractable(false);
    EXPECT_FALSE(key(Key::Space)) << "not this player's turn";
    die.setInteractable(true);
    EXPECT_TRUE(key(Key::Space));
    EXPECT_EQ(rolls, 1);
    die.setInteractable(false);

    // Four pawns, drawn in another order than their numbers; two of them lit.
    int moved[4] = {};
    Button* pawns[4];
    const float xs[4] = {500, 200, 420, 280};
    // By creation Pawn3 comes before Pawn1, by number after it, so the digits below cannot be
    // following creation order.
    for (int i : {2, 0, 3, 1}) {
        const std::string name = "Pawn" + std::to_string(i);
        pawns[i] = &pressCounter("Pawn", {xs[i], 600}, {40, 52}, moved[i]);
        pawns[i]->gameObject().setName(name);
        pawns[i]->gameObject().addComponent<KeyboardShortcut>(KeyboardShortcut::Role::Numbered, i);
        pawns[i]->setInteractable(i == 1 || i == 3);
    }
    EXPECT_FALSE(digit(3)) << "only two pawns are lit";
    // A digit counts among the lit pawns from 1: Pawn1 is the first, Pawn3 the second. It moves
    // the focus without pressing, so nothing moves until Return.
    ASSERT_TRUE(digit(2));
    EXPECT_EQ(focusedName(), "Pawn3");
    key(Key::Right);
    EXPECT_EQ(focusedName(), "Pawn1") << "the arrows step round the lit pawns only";
    key(Key::Left);
    key(Key::Left);
    EXPECT_EQ(focusedName(), "Pawn1");
    digit(1);
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(moved[1], 1);
    EXPECT_EQ(moved[0] + moved[2] + moved[3], 0);
    EXPECT_EQ(rolls, 1) << "Enter went to the focused pawn, not the die";
}

TEST_F(RouterFixture, TabLeavesAnEditAndEnterStartsOne) {
    auto& field = box("Name", {360, 300}, {400, 60}).addComponent<InputField>();
    int clicks = 0;
    pressCounter("Save", {360, 500}, {200, 80}, clicks);
    std::vector<std::string> ended;
    field.addEndEditListener([&](const std::string& s) { ended.push_back(s); });
    key(Key::Tab);
    EXPECT_EQ(focusedName(), "Name");
    key(Key::Return);
    EXPECT_EQ(router.editing(), &field);
    type("Ann 1");
    // The same digit can arrive as text and as a key. During an edit the key event neither moves
    // the focus nor adds a second 1 to the text.
    EXPECT_FALSE(digit(1) && router.focused(engine) != &field.gameObject()) << "keys of typed text do not move the focus";
    EXPECT_EQ(field.text(), "Ann 1");
    // One Tab closes the edit, reports its text to the end listener and moves the focus on to
    // Save.
    key(Key::Tab);
    EXPECT_EQ(router.editing(), nullptr);
    EXPECT_EQ(ended, std::vector<std::string>{"Ann 1"});
    EXPECT_EQ(focusedName(), "Save");
    key(Key::Space);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RouterFixture, SmallControlsAnswerOnFortyFourUnitsAndNeighboursKeepTheirOwnPart) {
    int tiny = 0;
    // The 20 x 20 control answers on 44 x 44 units, so from 78 to 122 both ways. The area is a
    // square: (121, 121) is a hit although it lies about 30 units from the centre.
    pressCounter("Tiny", {100, 100}, {20, 20}, tiny);
    const struct {
        Vec2 at;
        bool hits;
    } around[] = {{{121, 100}, true}, {{100, 79}, true}, {{121, 121}, true}, {{124, 100}, false}, {{100, 124}, false}};
    for (const auto& c : around) EXPECT_EQ(press(c.at), c.hits) << c.at.x << "," << c.at.y;
    EXPECT_EQ(tiny, 3);

    // Four pawns stacked on one square as the sharing layout puts them: 5 units apart, drawn
    // at 0.85 of a 40 x 52 picture (34 units wide), later ones on top. Each keeps the strip of
    // it that shows, and the grown areas reach past both ends.
    int pawns[4] = {};
    // The centres are 392.5, 397.5, 402.5 and 407.5. Drawn edges lie 17 units out and grown ones
    // 22, so pawn 0 answers from 370.5 and pawn 3 up to 429.5.
    for (int j = 0; j < 4; ++j) {
        GameObject& o = box("Pawn", {392.5f + 5.0f * j, 700}, {0, 0});
        o.transform().scale = {0.85f, 0.85f, 1};
        o.addComponent<Button>().addClickListener([&pawns, j] { ++pawns[j]; });
        GameObject& top = o.createChild("PawnTop");
        top.transform().size = {40, 52};
        top.addComponent<Image>("pawn_0");
    }
    const struct {
        float x;
        int pawn;
    } stacked[] = {{372, 0}, {378, 0}, {383, 1}, {388, 2}, {410, 3}, {428, 3}};
    // A drawn picture wins over a neighbour's grown area: 378 is inside the grown area of pawn 1,
    // which starts at 375.5, yet pawn 0 is drawn there and takes it. At 372 nothing is drawn, so
    // the grown area of pawn 0 answers.
    for (const auto& c : stacked) {
        const int before = pawns[c.pawn];
        EXPECT_TRUE(press({c.x, 700})) << c.x;
        EXPECT_EQ(pawns[c.pawn], before + 1) << "at " << c.x << " pawn " << c.pawn;
    }
    EXPECT_FALSE(press({432, 700})) << "22 units from the last pawn's centre is its edge";

    // Whatever is drawn above a small control still keeps its grown area.
    GameObject& cover = box("Cover", {100, 150}, {200, 60});
    cover.addComponent<Image>("panel_dialog");
    EXPECT_FALSE(press({100, 121}));
    EXPECT_TRUE(press({100, 100}));
    EXPECT_EQ(tiny, 4);
}

}  // namespace
}  // namespace ludo::screen
