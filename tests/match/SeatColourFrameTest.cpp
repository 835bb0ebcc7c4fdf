// A seat's avatar frame wears the colour of the seat's die background, whenever it is given.
#include <gtest/gtest.h>

#include "match/SeatColourFrame.h"
#include "platform/engine/Image.h"
#include "platform/headless/HeadlessDevice.h"

namespace ludo {
namespace {

// Checks that a SeatColourFrame copies the colour of the die image to the ring image. The fixture
// makes both images and an empty seat, and tint() adds the component and links it to them. Colour
// changes are followed by dev.frame(), so the component has run before the ring is read.
struct SeatColourFrameFixture : ::testing::Test {
    headless::HeadlessDevice dev{{.step = 0.1f}};
    Engine& engine = dev.engine();
    Image& die = engine.createObject("Die").addComponent<Image>();
    Image& ring = engine.createObject("Ring").addComponent<Image>();
    GameObject& seat = engine.createObject("Seat");

    SeatColourFrame& tint() {
        auto& t = seat.addComponent<SeatColourFrame>();
        t.frame = Handle<Image>(&ring);
        t.seatColour = Handle<Image>(&die);
        return t;
    }
};

bool same(const Color& a, const Color& b) { return a == b; }

TEST_F(SeatColourFrameFixture, TakesTheColourGivenBeforeAndAfterItStartsOpaque) {
    // The die is half transparent, but the ring is expected with alpha 1: only red, green and blue
    // are taken over.
    die.setColor({0.9f, 0.1f, 0.1f, 0.5f});
    tint();
    dev.frame();
    EXPECT_TRUE(same(ring.color(), {0.9f, 0.1f, 0.1f, 1})) << "the colour the seat had when the match began";
    die.setColor({0.1f, 0.2f, 0.9f, 1});
    dev.frame();
    EXPECT_TRUE(same(ring.color(), {0.1f, 0.2f, 0.9f, 1})) << "a colour given later (the table turned)";
}

TEST_F(SeatColourFrameFixture, StopsFollowingOnceGoneAndOutlivesItsFrame) {
    auto& t = tint();
    dev.frame();
    // This green is set while the component still exists and must reach the ring. The grey set
    // after its removal must not.
    die.setColor({0.2f, 0.8f, 0.2f, 1});
    engine.destroy(t);
    dev.frame();
    die.setColor({0.5f, 0.5f, 0.5f, 1});
    dev.frame();
    EXPECT_TRUE(same(ring.color(), {0.2f, 0.8f, 0.2f, 1})) << "a destroyed tint leaves the frame alone";

    tint();
    dev.frame();
    // The ring goes at once, while the new component still refers to it, and the following colour
    // change tests that case.
    engine.destroyImmediate(ring.gameObject());
    die.setColor({1, 1, 0, 1});  // the frame is gone: nothing to tint, nothing to crash on
    dev.frame();
}

}  // namespace
}  // namespace ludo
