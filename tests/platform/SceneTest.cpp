// Scene loading: kept objects survive, the rest is destroyed, the new scene's lifecycle runs
// once all of its objects exist.
#include <gtest/gtest.h>

#include "base/Log.h"
#include "platform/headless/HeadlessDevice.h"
#include "tests/platform/Probe.h"

namespace ludo {
namespace {

using testing::Journal;
using testing::Probe;

// Finds another object of its scene by name when created, as controllers do.
struct Finder : Component {
    // Stays null if no Board exists yet when onCreated runs, which is how the test notices a
    // lifecycle that starts too early.
    GameObject* found = nullptr;
    void onCreated() override { found = engine().find("Board"); }
};

// Keeps one instance for the whole process; later copies destroy themselves.
struct SingleDialog : Component {
    struct Record {
        Handle<SingleDialog> instance;
    };
    void onCreated() override {
        // The record belongs to the device, not to a component, so it outlasts the scene and a
        // dialog built by a later load finds the handle left by the first.
        auto& r = device().single<Record>();
        if (r.instance) {
            gameObject().destroy();
            return;
        }
        r.instance = Handle<SingleDialog>(this);
        engine().keepAcrossLoads(gameObject());
    }
};

struct SceneFixture : ::testing::Test {
    // Declared before the device, so it is destroyed after it: a Probe torn down with the engine
    // still has a journal to write to.
    Journal j;
    headless::HeadlessDevice dev{{.step = 0.1f}};
    Engine& engine = dev.engine();

    void SetUp() override {
        // The Finder is created before the Board on purpose. It can find the Board only if
        // onCreated is held back until the whole builder has run.
        engine.registerScene("MenuScene", [this](Engine& e) {
            e.createObject("Dialog").addComponent<SingleDialog>();
            e.createObject("Finder").addComponent<Finder>();
            e.createObject("Board").addComponent<Probe>(j, "menu");
        });
        engine.registerScene("GameScene", [this](Engine& e) { e.createObject("Pawns").addComponent<Probe>(j, "game"); });
    }
};

TEST_F(SceneFixture, LoadReplacesSceneButKeepsKeptObjects) {
    engine.loadScene("MenuScene");
    dev.frame();
    ASSERT_EQ(engine.activeScene(), "MenuScene");
    auto* finder = engine.find("Finder")->getComponent<Finder>();
    EXPECT_EQ(finder->found, engine.find("Board")) << "builder objects all exist before onCreated";
    // The load happens at the end of the frame, so start and update are not in the journal yet;
    // they open the next frame, as the longer list below shows.
    EXPECT_EQ(j, (Journal{"menu:created", "menu:enable"}));

    GameObject& manager = engine.createObject("PlayFabManager");
    engine.keepAcrossLoads(manager);
    // Handles turn false when their object is destroyed, so they can be tested after the load,
    // where a plain pointer would dangle.
    Handle<GameObject> board(engine.find("Board"));
    Handle<GameObject> kept(manager);

    j.clear();
    engine.loadScene("GameScene");
    EXPECT_TRUE(board) << "loading waits for the end of the frame";
    dev.frame();
    EXPECT_FALSE(board);
    EXPECT_TRUE(kept);
    EXPECT_EQ(j, (Journal{"menu:start", "menu:update", "menu:disable", "menu:destroy", "game:created", "game:enable"}))
        << "the frame runs in full, then the old scene goes and the new one is built";
    dev.frame();
    EXPECT_EQ(j.back(), "game:update");
    // Nobody here asked to keep the Dialog: its own onCreated did, during the first load.
    EXPECT_NE(engine.find("Dialog"), nullptr);
}

TEST_F(SceneFixture, SecondMenuLoadKeepsOneDialog) {
    engine.loadScene("MenuScene");
    dev.frame();
    engine.loadScene("GameScene");
    dev.frame();
    engine.loadScene("MenuScene");
    dev.frame();
    // The second menu load does build another Dialog. Its onCreated finds the record filled and
    // destroys its own object, which is gone by the end of that frame.
    EXPECT_EQ(engine.findAll("Dialog").size(), 1u);
    EXPECT_TRUE(dev.single<SingleDialog::Record>().instance);
}

TEST_F(SceneFixture, UnknownSceneChangesNothing) {
    engine.loadScene("MenuScene");
    dev.frame();
    // Opened before the request, so the message is counted whether it is logged at the call or at
    // the end of the frame.
    LogCapture cap;
    engine.loadScene("NoSuchScene");
    dev.frame();
    EXPECT_EQ(cap.count("Scene not registered: NoSuchScene"), 1);
    EXPECT_EQ(engine.activeScene(), "MenuScene");
    EXPECT_NE(engine.find("Board"), nullptr);
}

}  // namespace
}  // namespace ludo
