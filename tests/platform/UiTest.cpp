// Buttons, toggles, input fields, animations, tweens and sound.
#include <gtest/gtest.h>

#include "base/Log.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Toggle.h"
#include "platform/headless/HeadlessDevice.h"

namespace ludo {
namespace {

// One frame is 0.1 s, which turns the lengths used below into frame counts: a 0.5 s clip takes
// five frames and a 0.35 s tween takes four.
struct UiFixture : ::testing::Test {
    headless::HeadlessDevice dev{{.step = 0.1f}};
    Engine& engine = dev.engine();
};

TEST_F(UiFixture, ButtonClickRespectsStateAndListenerChanges) {
    GameObject& o = engine.createObject("Play");
    auto& b = o.addComponent<Button>();
    int first = 0, second = 0;
    // Declared ahead of the listener because the lambda captures it by reference: the id is known
    // only once addClickListener returns, and it is read later, at the click.
    int id = 0;
    id = b.addClickListener([&] {
        ++first;
        b.removeClickListener(id);  // a listener may remove itself while called
    });
    b.addClickListener([&] { ++second; });
    // The first listener removes itself in the middle of this call, and the second must still be
    // reached in the same click. That is why second ends at 2 and first at 1.
    EXPECT_TRUE(b.click());
    EXPECT_TRUE(b.click());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    b.setInteractable(false);
    EXPECT_FALSE(b.click());
    b.setInteractable(true);
    o.setActive(false);
    EXPECT_FALSE(b.click()) << "a hidden button cannot be pressed";
    o.setActive(true);
    b.removeAllClickListeners();
    // True means the press was accepted, not that anyone listened: no listeners are left at this
    // point.
    EXPECT_TRUE(b.click());
    EXPECT_EQ(second, 2);
}

TEST_F(UiFixture, ToggleAndInputNotifyOnChangeOnly) {
    GameObject& o = engine.createObject("Settings");
    auto& t = o.addComponent<Toggle>();
    std::vector<bool> changes;
    t.addValueChangedListener([&](bool on) { changes.push_back(on); });
    t.setIsOn(true);
    t.setIsOn(true);
    // Turns the toggle off without a report, so the press turns it on again and reports true. Had
    // this call notified, a false would stand between the two entries.
    t.setIsOnWithoutNotify(false);
    t.press();
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));

    auto& in = o.addComponent<InputField>();
    std::vector<std::string> ended, edited;
    in.addEndEditListener([&](const std::string& s) { ended.push_back(s); });
    in.addValueChangedListener([&](const std::string& s) { edited.push_back(s); });
    in.setCharacterLimit(8);
    in.setText("12345678901");
    EXPECT_EQ(in.text(), "12345678");
    EXPECT_TRUE(ended.empty()) << "a program change is not the end of an edit";
    in.type("87654321");
    EXPECT_EQ(ended, (std::vector<std::string>{"87654321"}));
    // One report from setText and one from type. Both count as value changes, but only type ends
    // an edit.
    EXPECT_EQ(edited.size(), 2u);
}

TEST_F(UiFixture, AnimatorEndsAfterClipLengthAndRunsEndEvents) {
    // Defined in the engine's own set of clips, so the animator can play it by name without being
    // given it, unlike "Roll" below, which is added to this animator alone.
    engine.animations().define({.name = "HideScreen",
                                .length = 0.5f,
                                .tracks = {{ClipTrack::Property::Scale, 1, 0}},
                                .endEvents = {[](GameObject& o) { o.setActive(false); }}});
    GameObject& window = engine.createObject("Window");
    auto& anim = window.addComponent<Animator>();
    std::vector<std::string> ended;
    anim.addEndListener([&](const std::string& clip) { ended.push_back(clip); });
    anim.play("HideScreen");
    dev.advance(0.4);
    EXPECT_TRUE(window.activeSelf()) << "the window stays while it animates out";
    // Four of the five frames have run, so a scale going evenly from 1 to 0 stands near 0.2.
    EXPECT_LT(window.transform().scale.x, 0.5f);
    dev.advance(0.1);
    EXPECT_FALSE(window.activeSelf());
    EXPECT_EQ(ended, (std::vector<std::string>{"HideScreen"}));
    EXPECT_FALSE(anim.isPlaying());

    // Undoes the clip's end event, which hid the window.
    window.setActive(true);
    anim.addClip({.name = "Roll", .length = 1.0f});
    // At speed 2 the one-second clip is over after 0.5 s.
    anim.setSpeed(2);
    anim.play("Roll");
    dev.advance(0.5);
    EXPECT_EQ(ended.back(), "Roll") << "speed shortens the clip";

    LogCapture cap;
    anim.play("Missing");
    EXPECT_EQ(cap.count("has no clip Missing"), 1);
}

TEST_F(UiFixture, TweenReachesItsEndAndDropsWithOwner) {
    GameObject& pawn = engine.createObject("Pawn");
    struct Owner : Component {};
    auto& owner = pawn.addComponent<Owner>();
    std::vector<float> values;
    int done = 0;
    owner.tweenValue(0, 10, 0.35f, [&](float v) { values.push_back(v); }, [&] { ++done; });
    dev.advance(1.0);
    // Updates come at 0.1, 0.2, 0.3 and 0.4 s. The fourth is past the 0.35 s length and must be
    // held at the end value 10 rather than run on beyond it.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values.back(), 10);
    EXPECT_EQ(done, 1);

    engine.tweens().moveTo(pawn, {100, 50}, 0.2f);
    dev.advance(0.3);
    EXPECT_EQ(pawn.transform().position, (Vec2{100, 50}));

    engine.tweens().scalePulse(pawn, 1.5f, 0.2f, 2);
    dev.advance(0.1);
    EXPECT_GT(pawn.transform().scale.x, 1.2f);
    dev.advance(0.4);
    EXPECT_FLOAT_EQ(pawn.transform().scale.x, 1) << "a pulse gives the scale back";

    int late = 0;
    // Both callbacks add to the same counter, so neither a late step nor a late completion can
    // pass unseen.
    owner.tweenValue(0, 1, 1, [&](float) { ++late; }, [&] { ++late; });
    // One frame first, so that the owner is destroyed while the tween is under way and not before
    // it has begun.
    dev.frame();
    const int before = late;
    engine.destroyImmediate(pawn);
    dev.advance(2);
    EXPECT_EQ(late, before);
}

// A tween's callback may clear every tween and start new ones: the pass ends there, and the new
// tweens keep their own callbacks (the first one's is not handed to them).
TEST_F(UiFixture, ATweenThatClearsTheListLeavesTheNewTweensTheirOwn) {
    struct Owner : Component {};
    auto& owner = engine.createObject("Owner").addComponent<Owner>();
    int first = 0, second = 0, fresh = 0;
    owner.tweenValue(0, 1, 1, [&](float) {
        ++first;
        // Drops the very tween whose callback is running, and the next line still uses that
        // callback's captures. The callable must therefore outlive its entry in the list.
        engine.tweens().clear();
        owner.tweenValue(0, 1, 1, [&](float) { ++fresh; });
    });
    owner.tweenValue(0, 1, 1, [&](float) { ++second; });
    // In this frame the first tween runs, clears the list and adds the new one, which must wait
    // its turn: if it also ran in this pass, fresh would reach 2 after the second frame.
    dev.frame();
    dev.frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "cleared before its turn in the pass";
    EXPECT_EQ(fresh, 1) << "the new tween ran with its own callback on the next frame";
}

TEST_F(UiFixture, SoundsPlayAtMasterVolume) {
    auto& src = engine.createObject("Dice").addComponent<AudioSource>("dice_roll");
    src.setVolume(0.5f);
    engine.setMasterVolume(0.5f);
    src.play();
    src.playOneShot("pawn_step");
    auto& sounds = *dev.recorders().sounds;
    ASSERT_EQ(sounds.played.size(), 2u);
    EXPECT_EQ(sounds.played[0].clip, "dice_roll");
    // The source's volume times the master volume: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(sounds.played[0].volume, 0.25f);
    EXPECT_EQ(sounds.count("pawn_step"), 1);
}

}  // namespace
}  // namespace ludo
