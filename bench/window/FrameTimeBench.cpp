// Frame time of the real game window in a busy match: the login, menu and game scenes as the
// game builds them, the in-process services, bots at the table and the autopilot playing the
// own turns, drawn by the software renderer into an off-screen window (no display needed) as the
// window draws: only where something on screen changed, slow drifts a few times a second. Each
// iteration is one frame of 1/60 s; the median and the 99th percentile of the frames spent in
// the game scene are reported, in milliseconds, with the share of them that drew anything.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/game_window/GameWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

void FrameInABusyMatch(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ludo::bench::GameWindow game({.name = "bench-window", .software = true, .autopilot = true});
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    ludo::Engine& engine = game.engine();
    ludo::sdl::Window& window = game.window();
    // Login, menu, matchmaking and bot fill-in take some seconds of game time.
    auto inMatch = [&] { return ludo::bench::matchUnderWay(engine); };
    for (int i = 0; i < 60 * 60 && !inMatch(); ++i) window.step(1.0f / 60);
    if (!inMatch()) {
        state.SkipWithError("the match did not start");
        return;
    }
    std::vector<double> ms;
    const auto drawnBefore = window.framesDrawn();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        window.step(1.0f / 60);
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (inMatch()) ms.push_back(took);
    }
    state.counters["frames_in_match"] = static_cast<double>(ms.size());
    state.counters["drawn_share"] = static_cast<double>(window.framesDrawn() - drawnBefore) / static_cast<double>(state.iterations());
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}

BENCHMARK(FrameInABusyMatch)->Iterations(3000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
