// Cost of one engine frame with many idle objects and many tasks waiting far in the future.
// Idle components (no update) are never visited and only the top of the timer heap is looked at,
// so the figure should not move with the number of pending tasks.
#include <benchmark/benchmark.h>

#include "platform/headless/HeadlessDevice.h"

namespace {

struct Idle : ludo::Component {};
struct Busy : ludo::Component {
    int n = 0;
    void update() override { ++n; }
};

void FrameWithIdleObjectsAndTasks(benchmark::State& state) {
    ludo::headless::HeadlessDevice dev({.name = "bench"});
    auto& engine = dev.engine();
    const int objects = static_cast<int>(state.range(0));
    const int tasks = static_cast<int>(state.range(1));
    std::vector<Idle*> comps;
    for (int i = 0; i < objects; ++i) comps.push_back(&engine.createObject("o" + std::to_string(i)).addComponent<Idle>());
    for (int i = 0; i < tasks; ++i)
        comps[static_cast<std::size_t>(i) % comps.size()]->schedule("far", 1e6f + static_cast<float>(i), [] {});
    dev.frame();
    for (auto _ : state) dev.frame();
    state.counters["objects"] = objects;
    state.counters["tasks"] = tasks;
}

BENCHMARK(FrameWithIdleObjectsAndTasks)
    ->Args({2000, 1000})
    ->Args({2000, 10000})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// For scale: the same objects when every one of them updates each frame.
void FrameWithUpdatingObjects(benchmark::State& state) {
    ludo::headless::HeadlessDevice dev({.name = "bench"});
    for (int i = 0; i < state.range(0); ++i) dev.engine().createObject("o").addComponent<Busy>();
    dev.frame();
    for (auto _ : state) dev.frame();
}

BENCHMARK(FrameWithUpdatingObjects)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
