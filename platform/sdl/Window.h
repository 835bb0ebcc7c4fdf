// The game in a real window: runs a Device's engine, turns SDL events into the core's own input
// (see InputRouter), steps the device with the real time that passed, draws the scene letterboxed
// into the window, and installs the window's device services (sound, clipboard, screenshots,
// browser, quit and sleep, reachability, ...) on the device for its lifetime. Create it after
// the Device and let it go first.
//
//     ludo::sdl::Window window(device, {.title = "Ludo"});
//     if (!window.ok()) ...;          // no display: window.error() says why
//     window.run();                   // until the window is closed or the game quits
// or, frame by frame: while (window.step()) {}
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceServices.h"
#include "platform/engine/InputRouter.h"
#include "platform/engine/Transform.h"
#include "platform/sdl/SceneRenderer.h"

union SDL_Event;

namespace ludo {
class Device;
class GameObject;
}

namespace ludo::sdl {

// The window feeds the engine's own input router and screen geometry.
using namespace ludo::screen;

struct WindowOptions {
    std::string title = "Ludo";
    int width = 450;   // window size in screen points; the scene keeps its 9:16 shape inside
    int height = 800;
    bool software = false;       // skip the accelerated renderer
    bool vsync = true;
    bool installServices = true; // put the window's device services on the device
    bool sound = true;           // false, or no audio device: silent
    bool launchBrowser = true;   // false: opened addresses are only logged
    Reachability reachability = Reachability::ViaLocalAreaNetwork;
    std::filesystem::path pictureFolder{};    // optional PNGs by picture name
    std::filesystem::path screenshotFolder{}; // for relative screenshot names; default: the data folder
    float longestFrame = 0.1f;   // longer pauses (a stalled window) count as this much game time
    // When a frame changed nothing on screen, run() waits up to this long for input before the
    // next one (the game keeps ticking: timers, network), instead of drawing 60 times a second.
    int idleWaitMs = 50;
    // A change that is only a slow drift (a timer ring running down, a sparkle fading: under
    // 2 pixels and a faint colour step since the last drawing) is drawn at most this often, in
    // game seconds; anything sudden (input, a jump, something appearing) is drawn at once.
    float driftInterval = 0.1f;
    Color background{0.11f, 0.13f, 0.2f, 1};
};

class Window {
public:
    Window(Device& device, WindowOptions options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const;
    const std::string& error() const;

    // Handles pending events, runs one device frame of the time since the last step (or the
    // given seconds), then draws and presents if anything on screen changed. False once
    // quitting was asked for. Without seconds, an unchanged frame is followed by a wait for input.
    bool step();
    bool step(float seconds);
    void run();
    void requestQuit();
    bool quitRequested() const;

    // One SDL event, or one core input event; says whether the game used it.
    bool handle(const SDL_Event& event);
    bool handle(const InputEvent& event);

    // Draws the current scene and presents it.
    void draw();
    // Draws and presents only when the scene differs from what is shown (or the window asked
    // for a redraw), and only where it differs; true when it drew.
    bool drawIfChanged();
    // Frames presented so far.
    std::uint64_t framesDrawn() const;
    // Draws the current scene and reads it back (RGBA, rows top to bottom).
    std::optional<Screenshot> capture();
    bool saveScreenshot(const std::filesystem::path& file);
    std::optional<std::vector<std::uint8_t>> screenshotPng();
    const std::filesystem::path& screenshotFolder() const;

    // Logical position (720 x 1280 space) of a window point, and back.
    Vec2 toLogical(float windowX, float windowY) const;
    Vec2 toWindow(Vec2 logical) const;

    // Where an object's centre is drawn, in logical units; nothing when it is not shown.
    std::optional<Vec2> centreOf(const GameObject& object) const;

    InputRouter& input();
    // The texts the last drawing put on screen (tests check that each fits its box).
    const std::vector<DrawnText>& drawnTexts() const;
    // Escape / the back key outside text editing.
    void setBackListener(std::function<bool()> fn);
    // The application minimised or sent to the background (true) and back.
    void setPauseListener(std::function<void(bool)> fn);

private:
    struct Parts;
    std::unique_ptr<Parts> p_;
};

}  // namespace ludo::sdl
