// Lifecycle order, active flags, hierarchy lookups and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/headless/HeadlessDevice.h"
#include "tests/platform/Probe.h"

namespace ludo {
namespace {

using testing::Journal;
using testing::Probe;

// Frames run only when a test asks for one, so whole journals can be compared exactly. Each test
// gets its own journal, device and engine, and nothing carries over between tests.
struct LifecycleFixture : ::testing::Test {
    Journal j;  // outlives the device, whose shutdown still reports to it
    headless::HeadlessDevice dev{{.step = 0.1f}};
    Engine& engine = dev.engine();
};

// The created and enable calls happen inside addComponent, before any frame. Start waits for the
// first frame and comes ahead of the first update in that same frame. Immediate destruction needs
// no frame either, and reports disable before destroy.
TEST_F(LifecycleFixture, OrderFromCreationToDestruction) {
    GameObject& o = engine.createObject("A");
    o.addComponent<Probe>(j, "a");
    EXPECT_EQ(j, (Journal{"a:created", "a:enable"}));
    dev.frame();
    dev.frame();
    EXPECT_EQ(j, (Journal{"a:created", "a:enable", "a:start", "a:update", "a:update"}));
    j.clear();
    o.setActive(false);
    // This frame must add nothing to the journal: of the two frames run here, only the one after
    // reactivation yields an update.
    dev.frame();
    o.setActive(true);
    dev.frame();
    EXPECT_EQ(j, (Journal{"a:disable", "a:enable", "a:update"})) << "start runs once only";
    j.clear();
    engine.destroyImmediate(o);
    EXPECT_EQ(j, (Journal{"a:disable", "a:destroy"}));
}

// A component added under an inactive parent is still created at once, but its enable is held back
// until the whole chain above it is active.
TEST_F(LifecycleFixture, InactiveParentHoldsBackChildren) {
    GameObject& window = engine.createObject("Window");
    window.setActive(false);
    GameObject& button = window.createChild("Button");
    button.addComponent<Probe>(j, "b");
    dev.advance(0.3);
    EXPECT_EQ(j, (Journal{"b:created"})) << "no enable, start or update while the parent is inactive";
    // The button's own flag stays on while the parent is off. The two queries differ here, and
    // reactivating the window alone is enough to bring the button back.
    EXPECT_TRUE(button.activeSelf());
    EXPECT_FALSE(button.activeInHierarchy());

    window.setActive(true);
    dev.frame();
    EXPECT_EQ(j, (Journal{"b:created", "b:enable", "b:start", "b:update"}));

    // Moving under an inactive parent hides; back to a root shows again.
    GameObject& hidden = engine.createObject("Hidden");
    hidden.setActive(false);
    j.clear();
    // No frame runs between the two moves, so disable and enable must come from setParent itself.
    // Start is not repeated, because the button has already started.
    button.setParent(&hidden);
    button.setParent(nullptr);
    EXPECT_EQ(j, (Journal{"b:disable", "b:enable"}));
}

// A component switched off before its first frame gets neither start nor update. Start is
// postponed to the first frame after it is enabled again, not lost.
TEST_F(LifecycleFixture, DisabledComponentIsNotUpdatedButStarts) {
    GameObject& o = engine.createObject("A");
    auto& p = o.addComponent<Probe>(j, "a");
    p.setEnabled(false);
    dev.frame();
    EXPECT_EQ(j, (Journal{"a:created", "a:enable", "a:disable"}));
    p.setEnabled(true);
    dev.frame();
    EXPECT_EQ(j.back(), "a:update");
    // The count covers the whole journal, so it catches a start that was skipped as well as one
    // that ran twice.
    EXPECT_EQ(std::count(j.begin(), j.end(), "a:start"), 1);
}

TEST_F(LifecycleFixture, DeferredDestroyEmptiesHandlesAtEndOfFrame) {
    GameObject& parent = engine.createObject("Parent");
    GameObject& child = parent.createChild("Child");
    auto& probe = child.addComponent<Probe>(j, "c");
    // One handle each for the parent, its child and the child's component shows that destroying
    // the parent empties handles at every level below it.
    Handle<GameObject> hp(parent), hc(child);
    Handle<Probe> hprobe(probe);

    struct Killer : Component {
        Handle<GameObject> victim;
        bool sawVictimAlive = false;
        void update() override {
            // The handle is empty until the test fills it and again once the victim is gone, so it
            // must be tested before it is dereferenced.
            if (!victim) return;
            victim->destroy();
            sawVictimAlive = static_cast<bool>(victim);  // still there for the rest of the frame
        }
    };
    auto& killer = engine.createObject("Killer").addComponent<Killer>();
    killer.victim = hp;
    dev.frame();
    EXPECT_TRUE(killer.sawVictimAlive);
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc) << "children go with their parent";
    EXPECT_FALSE(hprobe);
    EXPECT_EQ(j.back(), "c:destroy");
    // Passing true makes the search include inactive objects, so a null result means the parent is
    // gone and not merely switched off.
    EXPECT_EQ(engine.find("Parent", true), nullptr);
}

TEST_F(LifecycleFixture, ComponentDestroyLeavesObject) {
    GameObject& o = engine.createObject("A");
    auto& p = o.addComponent<Probe>(j, "a");
    Handle<Probe> h(p);
    p.destroy();
    // Destroying a component is deferred as well: the handle holds until the frame ends, and only
    // then does the object lose the component.
    EXPECT_TRUE(h);
    dev.frame();
    EXPECT_FALSE(h);
    EXPECT_EQ(o.getComponent<Probe>(), nullptr);
    EXPECT_EQ(j.back(), "a:destroy");
    EXPECT_EQ(engine.find("A"), &o);
}

TEST_F(LifecycleFixture, FindByNameAndPath) {
    GameObject& canvas = engine.createObject("Canvas");
    GameObject& avatar = canvas.createChild("Avatar");
    GameObject& friendAvatar = avatar.createChild("FriendAvatar");
    GameObject& off = canvas.createChild("Off");
    off.setActive(false);

    // A bare name is found at any depth, while a path is followed step by step, from a root for
    // the engine and from the object's own children for findChild.
    EXPECT_EQ(engine.find("FriendAvatar"), &friendAvatar);
    EXPECT_EQ(canvas.findChild("Avatar/FriendAvatar"), &friendAvatar);
    EXPECT_EQ(engine.find("Canvas/Avatar/FriendAvatar"), &friendAvatar);
    EXPECT_EQ(canvas.findChild("Avatar/Nobody"), nullptr);
    EXPECT_EQ(engine.find("Off"), nullptr) << "find sees active objects only";
    EXPECT_EQ(engine.find("Off", true), &off);
    EXPECT_EQ(canvas.findChild("Off"), &off) << "child lookup sees inactive children";

    struct Mark : Component {};
    avatar.addComponent<Mark>();
    off.addComponent<Mark>();
    // Avatar and Off both carry a Mark, but Off is inactive. The plain lookup therefore counts
    // one, and passing true counts two.
    EXPECT_EQ(canvas.getComponentsInChildren<Mark>().size(), 1u);
    EXPECT_EQ(canvas.getComponentsInChildren<Mark>(true).size(), 2u);
    // FriendAvatar has no Mark of its own, so the answer has to come from its parent.
    EXPECT_EQ(friendAvatar.getComponentInParent<Mark>(), avatar.getComponent<Mark>());
    EXPECT_EQ(engine.findComponent<Mark>(), avatar.getComponent<Mark>());
}

TEST_F(LifecycleFixture, DrawOnTopMovesToLastSibling) {
    GameObject& board = engine.createObject("Board");
    GameObject& a = board.createChild("A");
    board.createChild("B");
    board.createChild("C");
    a.setAsLastSibling();
    std::vector<std::string> names;
    for (auto* c : board.children()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "A"}));
    // Sibling indices count from zero, so the last of three children is at 2.
    EXPECT_EQ(a.siblingIndex(), 2);
}

// Ten components without an update of their own and one Probe give a count of 1, so components
// that do not update add nothing to the pass.
TEST_F(LifecycleFixture, OnlyUpdatingComponentsAreVisited) {
    struct Idle : Component {};
    for (int i = 0; i < 10; ++i) engine.createObject("o").addComponent<Idle>();
    engine.createObject("p").addComponent<Probe>(j, "p");
    EXPECT_EQ(engine.updatableCount(), 1u);
}

// Many updating components (past one word of the engine's live set): an update that disables a
// later component, re-enables an earlier-disabled one or destroys one takes effect within the
// same pass, and the order of updates stays the order of creation.
TEST_F(LifecycleFixture, UpdatesFollowEnablingAndDestroyingWithinOnePass) {
    struct Counter : Component {
        // Update writes through this pointer unchecked, so it must be set before the first frame
        // runs.
        std::vector<int>* log = nullptr;
        int id = 0;
        std::function<void()> onUpdate;
        void update() override {
            // The id is logged before the hook runs, so a component that changes others still
            // appears ahead of them in the log.
            log->push_back(id);
            if (onUpdate) onUpdate();
        }
    };
    std::vector<int> seen;
    std::vector<Counter*> c;
    for (int i = 0; i < 150; ++i) {
        auto& k = engine.createObject("o" + std::to_string(i)).addComponent<Counter>();
        k.log = &seen;
        k.id = i;
        c.push_back(&k);
    }
    dev.frame();
    ASSERT_EQ(seen.size(), 150u);
    c[100]->setEnabled(false);
    // A full frame passes with 100 switched off, so the next pass begins without it and has to
    // pick it up midway.
    dev.frame();
    seen.clear();
    // Component 10 runs before 70, 100 and 130, so all three changes concern components whose turn
    // in this pass is still to come.
    c[10]->onUpdate = [&] {
        c[70]->setEnabled(false);
        c[100]->setEnabled(true);
        engine.destroyImmediate(c[130]->gameObject());
    };
    dev.frame();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 70), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 130), 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Of 150 components, 70 was disabled and 130 destroyed before their turns, while 100 came back
    // in time: 150 - 2 = 148.
    EXPECT_EQ(seen.size(), 148u);
    // After the holes are closed, the survivors still update once each, in order.
    c[10]->onUpdate = nullptr;
    // The hook is cleared before this, since it would switch 70 off again and reach through
    // c[130], whose component no longer exists.
    c[70]->setEnabled(true);
    seen.clear();
    dev.frame();
    EXPECT_EQ(seen.size(), 149u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(engine.updatableCount(), 149u);
}

// Idle takes a component out of the update pass and nothing else: no disable or enable, start
// still runs, the flag outlives a disable and the closing of holes, and clearing it from an
// earlier update lets the component run in that same pass, in its place.
TEST_F(LifecycleFixture, IdleComponentsSkipOnlyTheirUpdates) {
    struct Waker : Probe {
        using Probe::Probe;
        Component* wake = nullptr;
        void update() override {
            // The journal entry comes before the wake-up, so a:update stands ahead of the b:update
            // it causes.
            Probe::update();
            if (wake) wake->setIdle(false);
        }
    };
    auto& a = engine.createObject("A").addComponent<Waker>(j, "a");
    auto& b = engine.createObject("B").addComponent<Probe>(j, "b");
    auto& gone = engine.createObject("Gone").addComponent<Probe>(j, "gone");
    engine.createObject("C").addComponent<Probe>(j, "c");
    b.setIdle(true);
    j.clear();
    dev.frame();
    // All starts come before the first update of the frame. B is idle yet still starts; only its
    // update is missing.
    EXPECT_EQ(j, (Journal{"a:start", "b:start", "gone:start", "c:start", "a:update", "gone:update", "c:update"}));

    j.clear();
    b.setEnabled(false);
    b.setEnabled(true);
    engine.destroyImmediate(gone.gameObject());  // a hole, closed at the end of the frame
    dev.frame();
    dev.frame();
    // The two frames add an a and c pair each. B reports its disable and enable but no update,
    // because switching it off and on leaves the idle flag set.
    EXPECT_EQ(j, (Journal{"b:disable", "b:enable", "gone:disable", "gone:destroy", "a:update", "c:update", "a:update",
                          "c:update"}));
    EXPECT_TRUE(b.idle());

    j.clear();
    // A was created before B, so B's place in the pass is still ahead when A wakes it, and B
    // updates between A and C.
    a.wake = &b;
    dev.frame();
    EXPECT_EQ(j, (Journal{"a:update", "b:update", "c:update"}));
    EXPECT_FALSE(b.idle());
    EXPECT_EQ(engine.updatableCount(), 3u) << "an idle component still counts as one that updates";
}

TEST_F(LifecycleFixture, SelfDestroyInsideCallbackIsSafe) {
    struct Suicide : Component {
        int updates = 0;
        void update() override {
            ++updates;
            engine().destroyImmediate(gameObject());
            // The rest of update still runs after the object is destroyed, so the component's
            // memory must last until the callback returns. A task scheduled at that point must be
            // dropped, not run.
            schedule(0, [] { FAIL() << "task of a destroyed owner ran"; });
        }
    };
    auto& s = engine.createObject("S").addComponent<Suicide>();
    Handle<Suicide> h(s);
    // Time goes on well after the destroying update, which gives a task left in the queue the
    // chance to fire and fail the test.
    dev.advance(0.3);
    EXPECT_FALSE(h);
}

}  // namespace
}  // namespace ludo
