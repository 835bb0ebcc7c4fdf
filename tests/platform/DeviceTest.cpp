// Several devices in one process share nothing, and the virtual clock steps them together.
#include <gtest/gtest.h>

#include "platform/engine/Button.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/VirtualClock.h"

namespace ludo {
namespace {

// Each device makes its own the first time single<Counter>() is asked for, starting at 0. No test
// sets it as a service, which the last test uses too.
struct Counter {
    int value = 0;
};

// Writes into the current device's record each frame, as game code reaching shared state does.
struct Bumper : Component {
    Device* sawCurrent = nullptr;
    void update() override {
        sawCurrent = &Device::current();
        ++Device::current().single<Counter>().value;
    }
};

TEST(Device, DevicesShareNoState) {
    // The equal seeds are deliberate: the generators must give the same numbers and yet be
    // separate objects.
    headless::HeadlessDevice a({.name = "a", .seed = 7});
    headless::HeadlessDevice b({.name = "b", .seed = 7});
    auto& ba = a.engine().createObject("x").addComponent<Bumper>();
    auto& bb = b.engine().createObject("x").addComponent<Bumper>();

    headless::VirtualClock clock;
    clock.add(a, 0.1);
    clock.add(b, 0.1);
    // 0.5 s in steps of 0.1 makes five frames on each device, so each counter ends at 5. A shared
    // one would hold 10.
    clock.advance(0.5);
    EXPECT_EQ(ba.sawCurrent, &a);
    EXPECT_EQ(bb.sawCurrent, &b);
    EXPECT_EQ(a.single<Counter>().value, 5);
    EXPECT_EQ(b.single<Counter>().value, 5);
    EXPECT_NE(&a.single<Counter>(), &b.single<Counter>());

    // Same seed, separate generators: drawing on one does not move the other.
    const int firstOfA = a.engine().random().rangeInclusive(1, 1000000);
    // A second draw on a alone. If the generators were shared, b would now get the third number
    // and not the first.
    a.engine().random().rangeInclusive(1, 1000000);
    EXPECT_EQ(b.engine().random().rangeInclusive(1, 1000000), firstOfA);

    a.preferences().setInt("GamesPlayed", 3);
    EXPECT_FALSE(b.preferences().hasKey("GamesPlayed"));
    EXPECT_EQ(a.recorders().sounds, a.service<ISoundOutput>());
    EXPECT_NE(a.service<ISoundOutput>(), b.service<ISoundOutput>());
}

TEST(Device, ScopeSwitchesAndRestoresCurrent) {
    headless::HeadlessDevice a({.name = "a"});
    headless::HeadlessDevice b({.name = "b"});
    Device::Scope outer(a);
    {
        Device::Scope inner(b);
        EXPECT_EQ(&Device::current(), &b);
    }
    EXPECT_EQ(&Device::current(), &a);
    // b has to be current while its frame runs, so frame() switches to it and must switch back to
    // a afterwards.
    b.frame();
    EXPECT_EQ(&Device::current(), &a) << "a frame of another device restores the current one";
}

// Creating, clicking and destroying are all called while a is current, yet each callback must find
// b, the owner of the object.
TEST(Device, CallbacksRunOnTheirOwnDeviceWhateverIsCurrent) {
    struct Noter : Component {
        std::vector<Device*>* seen;
        void onCreated() override { seen->push_back(&Device::current()); }
        void onDestroy() override { seen->push_back(&Device::current()); }
    };
    headless::HeadlessDevice a({.name = "a"});
    headless::HeadlessDevice b({.name = "b"});
    Device::Scope s(a);
    std::vector<Device*> seen;
    GameObject& o = b.engine().createObject("x");
    // The pointer is set in the constructor, because onCreated already writes through it before
    // addComponent returns.
    struct Seeded : Noter {
        explicit Seeded(std::vector<Device*>* s) { seen = s; }
    };
    o.addComponent<Seeded>(&seen);
    auto& button = o.addComponent<Button>();
    Device* pressedOn = nullptr;
    button.addClickListener([&] { pressedOn = &Device::current(); });
    button.click();
    b.engine().destroyImmediate(o);
    // Two entries, one from onCreated and one from onDestroy. The second is there already because
    // destroyImmediate doesn't wait for the end of a frame.
    EXPECT_EQ(seen, (std::vector<Device*>{&b, &b}));
    EXPECT_EQ(pressedOn, &b);
    EXPECT_EQ(&Device::current(), &a);
}

TEST(Device, ClockRunsEachDeviceAtItsOwnStep) {
    headless::HeadlessDevice fast({.name = "fast"});
    headless::HeadlessDevice slow({.name = "slow"});
    headless::VirtualClock clock;
    clock.add(fast, 1.0 / 60);
    clock.add(slow, 0.25);
    clock.advance(1.0);
    EXPECT_EQ(fast.engine().frameCount(), 60u);
    EXPECT_EQ(slow.engine().frameCount(), 4u);
    EXPECT_NEAR(fast.engine().time(), 1.0f, 1e-4);
    EXPECT_NEAR(slow.engine().time(), 1.0f, 1e-4);

    int frameOfSlowWhenDone = -1;
    // The small allowance is for rounding: many sixtieths added up in floats may end just under
    // 1.5.
    bool hit = clock.runUntil([&] { return fast.engine().time() >= 1.5f - 1e-4f; }, 5.0);
    frameOfSlowWhenDone = static_cast<int>(slow.engine().frameCount());
    EXPECT_TRUE(hit);
    // Four frames in the first second and two more in the next half, at 0.25 s each.
    EXPECT_EQ(frameOfSlowWhenDone, 6);
    // A condition that never holds uses up its whole limit, which moves the clock from 1.5 to 2.0.
    EXPECT_FALSE(clock.runUntil([] { return false; }, 0.5));
    EXPECT_NEAR(clock.now(), 2.0, 1e-6);
}

TEST(Device, PolledServicesRunBeforeEachFrame) {
    struct Chat : IPolledService {
        std::vector<std::uint64_t>* seen;
        Engine* engine;
        void poll() override { seen->push_back(engine->frameCount()); }
    };
    struct IChatLike {
        virtual ~IChatLike() = default;
    };
    // The service is registered as IChatLike, which knows nothing of polling. The device has to
    // find the IPolledService side in the object itself.
    struct ChatImpl : IChatLike, Chat {};
    headless::HeadlessDevice d;
    std::vector<std::uint64_t> seen;
    auto impl = std::make_unique<ChatImpl>();
    impl->seen = &seen;
    impl->engine = &d.engine();
    d.setService<IChatLike>(std::move(impl));
    // Three frames, with the poll ahead of each, so the frame counts seen are 0, 1 and 2. Polling
    // after the frame would give 1, 2 and 3.
    d.advance(3.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2})) << "answers land between frames";
    // Setting null takes the service away, and its polling with it: the next frame adds nothing.
    d.setService<IChatLike>(nullptr);
    d.frame();
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Device, SingleRecordsDieBeforeServices) {
    struct Service {
        bool* alive;
        ~Service() { *alive = false; }
    };
    struct Record {
        Device& device;
        bool* serviceAliveAtEnd;
        explicit Record(Device& d) : device(d) {}
        // The record's destructor still asks its device for the service, which works only if
        // records are destroyed while the services are there.
        ~Record() { *serviceAliveAtEnd = *device.service<Service>()->alive; }
    };
    // Both flags start as the opposite of what is expected at the end, and live outside the block
    // because they are written while the device is being destroyed.
    bool serviceAlive = true, seenAlive = false;
    {
        headless::HeadlessDevice d;
        auto s = std::make_unique<Service>();
        s->alive = &serviceAlive;
        d.setService<Service>(std::move(s));
        d.single<Record>().serviceAliveAtEnd = &seenAlive;
    }
    EXPECT_TRUE(seenAlive);
    EXPECT_FALSE(serviceAlive);
}

// A record made while another is being made (by its constructor) is kept, both die newest
// first, and a record reset is made afresh on the next use.
TEST(Device, SinglesMadeInsideOthersKeepTheirOrder) {
    // Static, so that the destructors of the local types can reach it. It therefore outlives a run
    // of the test and is cleared at the start.
    static std::vector<std::string> died;
    struct Inner {
        int value = 7;
        ~Inner() { died.push_back("inner"); }
    };
    struct Outer {
        int inner;
        // Inner is made while Outer is still being constructed, so Inner is finished first and
        // counts as the older of the two.
        explicit Outer(Device& d) : inner(d.single<Inner>().value) {}
        ~Outer() { died.push_back("outer"); }
    };
    died.clear();
    {
        headless::HeadlessDevice d;
        EXPECT_EQ(d.single<Outer>().inner, 7);
        EXPECT_TRUE(d.hasSingle<Inner>());
        // Changed from 7 to 9 so that a reset which kept the old record would be seen.
        d.single<Inner>().value = 9;
        d.resetSingle<Inner>();
        EXPECT_FALSE(d.hasSingle<Inner>());
        EXPECT_EQ(d.single<Inner>().value, 7);
        EXPECT_EQ(died, (std::vector<std::string>{"inner"}));
        EXPECT_EQ(d.service<Counter>(), nullptr);
    }
    // The fresh Inner was made after Outer, so it goes first.
    EXPECT_EQ(died, (std::vector<std::string>{"inner", "inner", "outer"}));
}

}  // namespace
}  // namespace ludo
