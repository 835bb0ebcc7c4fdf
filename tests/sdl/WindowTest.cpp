// The real window under a display: a small scene is drawn, a synthesised mouse press reaches the
// button, and the screenshot shows the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/Window.h"
#include "platform/sdl/WindowServices.h"
#include "tests/sdl/TestDisplay.h"

namespace ludo::sdl {
namespace {

// Runs a real 360 by 640 window in software and checks what comes out of it: clicks, pixels, the
// number of frames drawn and the services it installs. The display member is built before SetUp
// opens the window, and TearDown closes the window while the device and the display still exist.
// Scenes are built through the device's engine, input goes in as SDL events, and step() carries
// both through a frame. The web address test at the end needs no window and so does not use the
// fixture.
struct WindowFixture : ::testing::Test {
    testing::TestDisplay display;
    headless::HeadlessDevice dev;
    // The process id keeps parallel test processes from sharing a folder, which matters because
    // TearDown deletes it whole.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ludo-window-" + std::to_string(getpid()));
    std::unique_ptr<Window> window;

    void SetUp() override {
        WindowOptions o;
        o.width = 360;
        o.height = 640;
        o.software = true;  // the same pixels on every machine, and quick to start
        o.sound = false;
        o.launchBrowser = false;
        o.screenshotFolder = folder;
        window = std::make_unique<Window>(dev, o);
        // A skip in SetUp leaves out the test body, but TearDown still runs, so it has to cope
        // with a window that never opened.
        if (!window->ok()) GTEST_SKIP() << "no display: " << window->error();
    }
    void TearDown() override {
        // Resetting an empty pointer does nothing, so a test may close the window itself. The
        // error code overload below keeps a folder that was never created from failing the test.
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Takes a point in the logical space with its origin at the top left and converts it to window
    // pixels. The event is merely queued here; a later step() has to run before the scene reacts.
    void mouse(Uint32 type, Vec2 logical) {
        const Vec2 at = window->toWindow(logical);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Sint32>(at.x);
        e.button.y = static_cast<Sint32>(at.y);
        e.button.windowID = 0;
        SDL_PushEvent(&e);
    }
};

TEST_F(WindowFixture, ClickReachesTheButtonAndTheScreenshotShowsTheScene) {
    Engine& engine = dev.engine();
    GameObject& board = engine.createObject("Board");
    board.transform().size = {690, 690};
    board.addComponent<Image>("board");
    GameObject& pawn = board.createChild("Pawn");
    pawn.transform().position = {-200, -200};
    pawn.addComponent<Image>("pawn_2");
    GameObject& play = engine.createObject("Play");
    play.transform().position = {0, -500};
    play.transform().size = {300, 100};
    play.addComponent<Image>("button_green");
    int clicks = 0;
    play.addComponent<Button>().addClickListener([&] { ++clicks; });
    GameObject& label = play.createChild("Text");
    label.transform().size = {300, 100};
    label.addComponent<Text>("Play").setColor({1, 1, 1, 1});

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window->step(1.0f / 60));
    // The button's centre: (360, 640 + 500) in the top-left logical space.
    mouse(SDL_MOUSEBUTTONDOWN, {360, 1140});
    // Press and release are queued together, and the single step that follows must turn the pair
    // into exactly one click.
    mouse(SDL_MOUSEBUTTONUP, {360, 1140});
    ASSERT_TRUE(window->step(1.0f / 60));
    EXPECT_EQ(clicks, 1);
    // Seen from the centre at (360, 640) this is 320 to the left and 600 up: above the board,
    // whose half side is 345, and far from the button.
    mouse(SDL_MOUSEBUTTONDOWN, {40, 40});
    mouse(SDL_MOUSEBUTTONUP, {40, 40});
    window->step(1.0f / 60);
    EXPECT_EQ(clicks, 1) << "a press beside the button does nothing";

    auto* capture = dev.service<IScreenCapture>();
    ASSERT_NE(capture, nullptr) << "the window installs its screen capture";
    ASSERT_TRUE(capture->captureToFile("shot.png"));
    const auto file = folder / "shot.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Loading the file again proves that it holds a readable image. Its size is that of the
    // window, not of the larger logical space.
    SurfacePtr png(IMG_Load(file.string().c_str()));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->w, 360);
    EXPECT_EQ(png->h, 640);

    auto shot = window->capture();
    ASSERT_TRUE(shot);
    auto rgb = [&](Vec2 logical) {
        const Vec2 w = window->toWindow(logical);
        // Four bytes a pixel, row by row. For window point (330, 165) and width 360 the offset is
        // (165 * 360 + 330) * 4 = 238920. The row is cut to a whole number before the
        // multiplication; a fraction left in it would shift the column.
        const std::uint8_t* p = &shot->rgba[(static_cast<std::size_t>(w.y) * shot->width + static_cast<std::size_t>(w.x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The button's green and the board's red yard are where the scene put them.
    const auto button = rgb({250, 1140});
    // The colour checks compare channels with a margin instead of naming an exact shade. The
    // sample lies 110 left of the button's centre, inside its half width of 150.
    EXPECT_GT(button[1], button[0] + 40) << "green button";
    // From the centre this is 300 right and 310 up, so 45 inside the board's right edge and 35
    // inside its top edge.
    const auto yard = rgb({660, 330});
    EXPECT_GT(yard[0], yard[1] + 80) << "red yard in the top right";
    std::set<std::array<int, 3>> colours;
    // Samples one pixel in 97. The stride is a multiple of 4, so i always lands on a red byte, and
    // 97 does not divide the width of 360, so the samples wander across the columns.
    for (std::size_t i = 0; i < shot->rgba.size(); i += 4 * 97) colours.insert({shot->rgba[i], shot->rgba[i + 1], shot->rgba[i + 2]});
    EXPECT_GT(colours.size(), 10u) << "the screenshot is not blank";

    auto bytes = window->screenshotPng();
    ASSERT_TRUE(bytes);
    // Has to stop the test when it fails, since the next line reads the first four bytes without
    // checking again.
    ASSERT_GT(bytes->size(), 8u);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "\x89PNG");
}

// An idle window draws nothing: a frame is presented only when something visible changed.
TEST_F(WindowFixture, OnlyAVisibleChangeIsDrawn) {
    Engine& engine = dev.engine();
    GameObject& ring = engine.createObject("Ring");
    ring.transform().size = {200, 200};
    auto& timer = ring.addComponent<Image>("timer_ring");
    GameObject& label = engine.createObject("Label");
    label.transform().position = {0, -300};
    label.transform().size = {300, 100};
    auto& text = label.addComponent<Text>("Waiting");
    GameObject& hidden = engine.createObject("Hidden");
    hidden.setActive(false);
    auto& hiddenText = hidden.addComponent<Text>("Unseen");

    // This step draws the first frame, which is the picture later changes are compared with.
    ASSERT_TRUE(window->step(1.0f / 60));
    EXPECT_TRUE(window->drawIfChanged() == false) << "a still scene is drawn once";
    struct Case {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    // The rows run in order on one scene, and each change stays in place for the next. Hiding the
    // ring comes last because the timer row needs it visible.
    const Case cases[] = {
        {"time alone passes", [&] { dev.frame(); }, false},
        {"an inactive object changes", [&] { hiddenText.setText("Still unseen"); }, false},
        {"a text changes", [&] { text.setText("Your turn"); }, true},
        {"an object moves", [&] { label.transform().position.x += 3; }, true},
        {"a colour changes", [&] { text.setColor({1, 0, 0, 1}); }, true},
        {"a timer runs down", [&] { timer.setFillAmount(0.7f); }, true},
        {"an object is hidden", [&] { ring.setActive(false); }, true},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(window->drawIfChanged(), c.drawn) << c.what;
        // The second call shows that a drawn change is used up and does not cause another frame.
        EXPECT_FALSE(window->drawIfChanged()) << c.what << ", then nothing more";
    }
}

// A turn's timer ring running down (the seat's size, twenty seconds) moves under a pixel a
// frame: it is drawn about ten times a second, not sixty, while a sudden change (a text) is
// drawn in the very next frame.
TEST_F(WindowFixture, ASlowDriftIsDrawnAFewTimesASecondASuddenChangeAtOnce) {
    Engine& engine = dev.engine();
    GameObject& ring = engine.createObject("Ring");
    ring.transform().size = {152, 152};
    auto& timer = ring.addComponent<Image>("timer_ring");
    GameObject& label = engine.createObject("Label");
    label.transform().position = {0, -300};
    label.transform().size = {300, 100};
    auto& text = label.addComponent<Text>("Waiting");
    ASSERT_TRUE(window->step(1.0f / 60));

    const std::uint64_t before = window->framesDrawn();
    for (int i = 1; i <= 60; ++i) {
        // Twenty seconds at 60 frames are 1200 steps, so this loop plays one second and takes the
        // fill from 1 to 0.95. The rim is about 478 long (152 times pi), so the end of the arc
        // moves some 0.4 logical units a frame.
        timer.setFillAmount(1 - i / 1200.0f);
        ASSERT_TRUE(window->step(1.0f / 60));
    }
    const auto drawn = window->framesDrawn() - before;
    EXPECT_GE(drawn, 8u) << "the ring still moves on screen";
    EXPECT_LE(drawn, 12u) << "but not sixty times a second";

    // A step without a new change separates the ring's drift from the text, so the count taken
    // next is a clean starting point.
    ASSERT_TRUE(window->step(1.0f / 60));
    const std::uint64_t quiet = window->framesDrawn();
    text.setText("Your turn");
    ASSERT_TRUE(window->step(1.0f / 60));
    EXPECT_EQ(window->framesDrawn(), quiet + 1) << "a new text is drawn at once";
}

TEST_F(WindowFixture, WindowServicesAreInstalledAndGoWithTheWindow) {
    ASSERT_NE(dev.service<IClipboard>(), nullptr);
    dev.service<IClipboard>()->setText("ROOM42");
    EXPECT_EQ(dev.service<IClipboard>()->text(), "ROOM42");

    auto* app = dev.service<IApplication>();
    ASSERT_NE(app, nullptr);
    // quit() is a request: it shows as false from the next step().
    app->quit();
    EXPECT_FALSE(window->step(1.0f / 60)) << "the game's quit ends the loop";

    // The device outlives the window here, so the services must be gone from it before anything
    // asks for them again.
    window.reset();
    EXPECT_EQ(dev.service<IClipboard>(), nullptr);
    EXPECT_EQ(dev.service<IApplication>(), nullptr);
    EXPECT_EQ(dev.service<ISoundOutput>(), nullptr) << "nothing left pointing at the closed window";
}

TEST(BrowserOpener, OpensOnlyWebAddresses) {
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {{"https://example.invalid/store", true}, {"http://x.invalid", true}, {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},         {"https://a.invalid/\nrm", false}, {"", false},
                 {"--help https://a.invalid", false}};
    for (const auto& c : cases) EXPECT_EQ(BrowserOpener::allowed(c.address), c.allowed) << c.address;
}

}  // namespace
}  // namespace ludo::sdl
