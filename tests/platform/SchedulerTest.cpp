// Delayed and repeating tasks and waiting routines: timing, cancellation and ownership.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "base/Log.h"
#include "platform/headless/HeadlessDevice.h"

namespace ludo {
namespace {

// Adds nothing to Component; the tests need only the scheduling and routine calls it inherits, and
// an owner whose end can be observed.
struct Owner : Component {};

struct SchedulerFixture : ::testing::Test {
    // Members are initialised in this order and each needs the one before it: the engine comes
    // from the device, the object from the engine, the owner from the object.
    headless::HeadlessDevice dev{{.step = 0.1f}};
    Engine& engine = dev.engine();
    GameObject& object = engine.createObject("Owner");
    Owner& owner = object.addComponent<Owner>();
};

TEST_F(SchedulerFixture, DelayedTaskRunsOnceWhenDue) {
    std::vector<float> ranAt;
    owner.schedule("Later", 0.5f, [&] { ranAt.push_back(engine.time()); });
    EXPECT_TRUE(owner.isScheduled("Later"));
    dev.advance(0.4);
    EXPECT_TRUE(ranAt.empty());
    // Runs on to 1.4 s, far past the due time, so a second run would show in the count.
    dev.advance(1.0);
    ASSERT_EQ(ranAt.size(), 1u);
    // Sums of 0.1 in floating point can fall just short of 0.5. A plain comparison would then run
    // the task at 0.6, which this tolerance rejects.
    EXPECT_NEAR(ranAt[0], 0.5f, 1e-4) << "fixed-step rounding must not push it a frame late";
    EXPECT_FALSE(owner.isScheduled("Later"));
}

TEST_F(SchedulerFixture, RepeatingTaskKeepsCadenceAndCancelsByName) {
    int polls = 0;
    owner.scheduleRepeating("Poll", 0.2f, 0.3f, [&] { ++polls; });
    dev.advance(1.15);  // due at 0.2, 0.5, 0.8, 1.1
    // A fifth run would be due only at 1.4, so four is right whether or not the last half step
    // counts as a frame.
    EXPECT_EQ(polls, 4);
    owner.cancelScheduled("Poll");
    EXPECT_FALSE(owner.isScheduled("Poll"));
    dev.advance(1.0);
    EXPECT_EQ(polls, 4);
}

TEST_F(SchedulerFixture, TaskCancellingItselfAndOthers) {
    int a = 0, b = 0;
    owner.scheduleRepeating("A", 0.1f, 0.1f, [&] {
        // Cancels the task from inside its own callback: the run due at 0.3 must not follow,
        // though the task is being executed when it is removed.
        if (++a == 2) owner.cancelScheduled("A");
    });
    owner.schedule("B", 0.5f, [&] { ++b; });
    owner.schedule("B", 0.6f, [&] { ++b; });
    owner.cancelScheduled("B");  // every task of that name
    dev.advance(1.0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
}

TEST_F(SchedulerFixture, ZeroIntervalRunsOncePerFrameNotForever) {
    int n = 0;
    owner.scheduleRepeating("Spin", 0, 0, [&] { ++n; });
    // With no interval the task is due again as soon as it has run. Five steps of 0.1 s must give
    // five runs; a pass that repeated while anything was due would never leave the first frame.
    dev.advance(0.5);
    EXPECT_EQ(n, 5);
}

TEST_F(SchedulerFixture, TasksAndRoutinesDropWithTheirOwner) {
    bool taskRan = false, routineResumed = false, frameDestroyed = false;
    // Lives in the routine's frame, so its destructor runs when the body ends or when the
    // suspended frame is destroyed. As routineResumed stays false, only the second can have set
    // the flag.
    struct Guard {
        bool* flag;
        ~Guard() { *flag = true; }
    };
    owner.schedule("T", 0.3f, [&] { taskRan = true; });
    // A coroutine lambda reaches its captures through the closure object, not through its own
    // frame. The closure must therefore be a named local that outlives the routine; a temporary
    // called in place would leave the captures dangling.
    auto routine = [&]() -> Routine {
        Guard g{&frameDestroyed};
        co_await WaitSeconds{0.3f};
        routineResumed = true;
    };
    owner.startRoutine(routine());
    const auto before = engine.scheduler().pendingCount();
    object.destroy();
    dev.advance(1.0);
    EXPECT_FALSE(taskRan);
    EXPECT_FALSE(routineResumed);
    EXPECT_TRUE(frameDestroyed) << "the routine's frame is destroyed, not leaked";
    // Exactly one entry goes, the task T. The waiting routine is counted by routines(), not by the
    // scheduler.
    EXPECT_EQ(engine.scheduler().pendingCount(), before - 1);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(SchedulerFixture, RoutineWaitsInOrder) {
    std::vector<std::string> steps;
    bool ready = false;
    auto inner = [&]() -> Routine {
        steps.push_back("inner " + std::to_string(engine.frameCount()));
        co_await NextFrame{};
        steps.push_back("inner done " + std::to_string(engine.frameCount()));
    };
    auto outer = [&]() -> Routine {
        steps.push_back("begin " + std::to_string(engine.frameCount()));
        co_await NextFrame{};
        steps.push_back("next " + std::to_string(engine.frameCount()));
        // Begins in frame 1 at 0.1 s, so it is due at 0.6 s, which is frame 6.
        co_await WaitSeconds{0.5f};
        steps.push_back("seconds " + std::to_string(engine.frameCount()));
        // Ready turns true only after frame 10 is over, so the first poll that can succeed is in
        // frame 11.
        co_await WaitUntil{[&] { return ready; }};
        steps.push_back("until " + std::to_string(engine.frameCount()));
        // The inner routine starts in the frame that awaits it, and the outer one goes on in the
        // frame where the inner one ends: both "inner done" and "end" carry 12.
        co_await inner();
        steps.push_back("end " + std::to_string(engine.frameCount()));
    };
    RoutineId id = owner.startRoutine(outer());
    EXPECT_EQ(steps, (std::vector<std::string>{"begin 0"})) << "runs at once up to its first wait";
    dev.advance(1.0);  // frames 1..10
    ready = true;
    dev.advance(0.3);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin 0", "next 1", "seconds 6", "until 11", "inner 11",
                                               "inner done 12", "end 12"}));
    EXPECT_FALSE(engine.routines().running(id));
}

// A condition that owned anything could be freed twice by the compiler's handling of co_await
// temporaries, so only trivially destroyed callables small enough to be kept inline are taken.
auto byPointer = [p = static_cast<int*>(nullptr)] { return p != nullptr; };
// The pointer is empty, but the check is on the type: a shared_ptr has a destructor that does work
// whatever it holds.
auto byShared = [p = std::shared_ptr<int>()] { return p != nullptr; };
auto byFunction = [f = std::function<bool()>()] { return f(); };
// Five plain pointers need no destructor work, so this one is refused for its size alone.
auto tooLarge = [a = std::array<void*, 5>{}] { return a[0] != nullptr; };
static_assert(std::is_constructible_v<WaitUntil, decltype(byPointer)>);
static_assert(!std::is_constructible_v<WaitUntil, decltype(byShared)>);
static_assert(!std::is_constructible_v<WaitUntil, decltype(byFunction)>);
static_assert(!std::is_constructible_v<WaitUntil, decltype(tooLarge)>);
static_assert(!std::is_constructible_v<WaitUntil, int>);

// The largest condition that is taken: one a std::function would have copied to the heap. Run
// under the sanitizers this shows the wait neither leaks nor frees it twice, whether the
// routine ends or is dropped while it waits.
TEST_F(SchedulerFixture, WaitUntilKeepsItsConditionInline) {
    int polls = 0;
    bool ready = false;
    bool finished = false;
    auto waiting = [&]() -> Routine {
        // The last two captures also point at ready and serve only to fill the space: four
        // pointers, one fewer than the array refused above. The comma counts the poll first, so
        // polls that answer false are counted too.
        co_await WaitUntil{[p = &polls, r = &ready, a = &ready, b = &ready] { return ++*p, *r && *a && *b; }};
        finished = true;
    };
    owner.startRoutine(waiting());
    dev.advance(0.3);
    // Three frames, three polls: starting the routine does not itself ask the condition.
    EXPECT_EQ(polls, 3) << "asked once a frame";
    ready = true;
    dev.advance(0.1);
    EXPECT_TRUE(finished);
    dev.advance(0.2);
    EXPECT_EQ(polls, 4) << "not asked again once it held";

    ready = false;
    finished = false;
    RoutineId id = owner.startRoutine(waiting());
    dev.advance(0.1);
    owner.stopRoutine(id);
    const int pollsWhenStopped = polls;
    // The condition would hold from here on, so a wait that was still registered would finish the
    // routine and give itself away.
    ready = true;
    dev.advance(0.2);
    EXPECT_FALSE(finished);
    EXPECT_EQ(polls, pollsWhenStopped) << "a dropped wait is never asked again";
}

TEST_F(SchedulerFixture, RoutineSeesScaledTime) {
    bool done = false;
    auto r = [&]() -> Routine {
        co_await WaitSeconds{0.5f};
        done = true;
    };
    // advance() counts unscaled time. At half speed 0.9 s gives 0.45 s of engine time, short of
    // the 0.5 s wait; the further 0.2 s brings it to 0.55 s.
    engine.setTimeScale(0.5f);
    owner.startRoutine(r());
    dev.advance(0.9);
    EXPECT_FALSE(done);
    dev.advance(0.2);
    EXPECT_TRUE(done);
}

TEST_F(SchedulerFixture, RoutineStopsWithObjectActivityAndOnRequest) {
    int ticks = 0;
    auto loop = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    owner.startRoutine(loop());
    dev.advance(0.3);
    object.setActive(false);
    const int atHide = ticks;
    // Showing the object again must not revive the routine, so the count is compared after more
    // frames with the object active.
    object.setActive(true);
    dev.advance(0.3);
    EXPECT_EQ(ticks, atHide) << "hiding the object ends its routines";

    RoutineId id = owner.startRoutine(loop());
    dev.advance(0.2);
    owner.stopRoutine(id);
    const int atStop = ticks;
    dev.advance(0.2);
    EXPECT_EQ(ticks, atStop);

    object.setActive(false);
    LogCapture cap;
    // An inactive object cannot run a routine: the call returns id 0 and logs the refusal.
    EXPECT_EQ(owner.startRoutine(loop()), 0u);
    EXPECT_EQ(cap.count("Routine not started"), 1);
}

TEST_F(SchedulerFixture, RoutineThatDestroysItsOwnerEndsSafely) {
    bool after = false;
    auto r = [&]() -> Routine {
        co_await NextFrame{};
        // The owner goes while its own routine is executing, so the frame cannot be freed under
        // the running code. The routine has to end at the wait that follows, and after stays
        // false.
        engine.destroyImmediate(object);
        co_await NextFrame{};
        after = true;
    };
    owner.startRoutine(r());
    dev.advance(0.5);
    EXPECT_FALSE(after);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(SchedulerFixture, IdleTasksDoNotRunOrCostPerFrame) {
    int ran = 0;
    // Due from 1000 s to 1999 s, so none comes near its time in the one second that follows. All
    // share one owner, which lets a single call drop the thousand.
    for (int i = 0; i < 1000; ++i) owner.schedule("far", 1000.0f + i, [&] { ++ran; });
    dev.advance(1.0);
    EXPECT_EQ(ran, 0);
    owner.cancelAllScheduled();
    EXPECT_EQ(engine.scheduler().pendingCount(), 0u);
    EXPECT_FALSE(owner.isAnyScheduled());
}

}  // namespace
}  // namespace ludo
