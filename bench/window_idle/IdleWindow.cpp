// How much of a core the game window takes while nobody touches it: the real window loop
// (Window::step, with its wait for input when a frame changed nothing) in one of three states,
// measured over real seconds by the process's own CPU time (every thread, the renderer's too).
//
//   bench_window_idle login|menu|board [--seconds 20] [--software]
//
//   login   the login screen
//   menu    the menu after a guest login (its sparkles keep twinkling)
//   board   a quick match against bots, the own turn not taken: the turn timer runs down
//
// Without --software the window asks for the accelerated renderer, as the game does (under
// Xvfb that is the GL driver); with it, SDL's software renderer. Run it under a display, for
// example xvfb-run -a -s "-screen 0 720x1280x24"; with SDL_VIDEODRIVER=offscreen it needs none.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench/game_window/GameWindow.h"
#include "config/PlayerObject.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "rules/GameDiceController.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Runs the real loop until `done` holds or `limit` real seconds pass; false on a time-out.
bool runUntil(ludo::sdl::Window& window, const std::function<bool()>& done, double limit) {
    const auto until = Clock::now() + std::chrono::duration<double>(limit);
    while (!done()) {
        if (Clock::now() > until || !window.step()) return false;
    }
    return true;
}

bool ownTurnWaiting(ludo::Engine& engine) {
    const ludo::GameGUIController* gui = ludo::findGameGUIController(engine);
    if (engine.activeScene() != ludo::kGameSceneName || !gui || !gui->AllPlayersReady || gui->FinishWindowActive ||
        gui->playerObjects.empty() || gui->currentPlayerIndex != gui->myIndex)
        return false;
    const auto& me = *gui->playerObjects[static_cast<std::size_t>(gui->myIndex)];
    return me.dice && me.dice->button && me.dice->button->interactable();
}

}  // namespace

int main(int argc, char** argv) {
    std::string state = argc > 1 ? argv[1] : "";
    double seconds = 20;
    bool software = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--software")) software = true;
    }
    if (state != "login" && state != "menu" && state != "board") {
        std::fprintf(stderr, "usage: bench_window_idle login|menu|board [--seconds 20] [--software]\n");
        return 2;
    }
    ludo::bench::GameWindow game({.name = "bench-window-idle", .software = software, .autopilot = state != "login"});
    if (!game.ok()) {
        std::fprintf(stderr, "bench_window_idle: no window: %s\n", game.error().c_str());
        return 1;
    }
    ludo::Engine& engine = game.engine();
    ludo::sdl::Window& window = game.window();

    bool reached = true;
    if (state == "login") {
        reached = runUntil(window, [&] { return engine.find("LoginScene/LoginCanvas/GuestLoginButton") != nullptr; }, 30);
    } else if (state == "menu") {
        reached = runUntil(window, [&] { return engine.activeScene() == "MenuScene"; }, 60);
        // Stay there: the demo player would start a match next.
        game.stopAutopilot();
    } else {
        reached = runUntil(window, [&] { return ludo::bench::matchUnderWay(engine); }, 120);
        game.stopAutopilot();
        reached = reached && runUntil(window, [&] { return ownTurnWaiting(engine); }, 120);
        // The timer runs 20 s and plays for the player at a quarter left: measure inside that.
        if (seconds > 12) seconds = 12;
    }
    if (!reached) {
        std::fprintf(stderr, "bench_window_idle: the %s state was not reached\n", state.c_str());
        return 1;
    }
    // Let the scene's entry animations end before measuring.
    runUntil(window, [] { return false; }, state == "board" ? 1.0 : 3.0);
    if (state == "board" && !ownTurnWaiting(engine)) {
        std::fprintf(stderr, "bench_window_idle: the own turn ended before the measurement\n");
        return 1;
    }
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    runUntil(window, [] { return false; }, seconds);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%s: %.1f%% of a core (%.3f CPU s over %.1f s)\n", state.c_str(), 100 * cpu / wall, cpu, wall);
    return 0;
}
