// The game as its window runs it, for the window benchmarks: the in-process services, one
// device, the game's scenes and the real window, started at the login splash, optionally with
// the autopilot pressing for the player. Without a display, SDL_VIDEODRIVER=offscreen draws
// into an off-screen window.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Device.h"
#include "platform/inproc/InprocServices.h"
#include "platform/sdl/Window.h"

namespace ludo::bench {

struct GameWindowOptions {
    std::string name = "bench-window";
    // SDL's software renderer; off asks for the accelerated one, as the game does.
    bool software = true;
    bool autopilot = true;
};

class GameWindow {
public:
    explicit GameWindow(const GameWindowOptions& options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // False when no window could be made; error() says why.
    bool ok() const { return window_->ok(); }
    const std::string& error() const { return window_->error(); }

    sdl::Window& window() { return *window_; }
    Engine& engine() { return device_.engine(); }
    // The player stops pressing: the scene of the moment stays.
    void stopAutopilot();

private:
    inproc::Services services_;
    Device device_;
    Device::Scope scope_;
    // Made once the device has its services.
    std::optional<sdl::Window> window_;
};

// The game scene with every seat taken and the match not over.
bool matchUnderWay(Engine& engine);

}  // namespace ludo::bench
