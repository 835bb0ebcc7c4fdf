// Whole simulated matches per second on one core, as `ludo-sim` plays them in process: a fixed
// batch of seeds on fresh services and a fresh clock, so every repetition plays the same matches.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "app/sim/SeededRandomBytes.h"
#include "app/sim/SimMatch.h"
#include "platform/headless/VirtualClock.h"
#include "platform/inproc/InprocServices.h"

namespace {

constexpr int kBatch = 20;

void playBatch(benchmark::State& state, ludo::MyGameMode mode, int humans, double leaveRate,
               bool uncheckedDevice = false) {
    ludo::sim::MatchOptions o;
    o.uncheckedDevice = uncheckedDevice;
    o.mode = mode;
    o.seats = 4;
    o.humans = humans;
    o.leaveRate = leaveRate;
    std::int64_t played = 0;
    for (auto _ : state) {
        ludo::headless::VirtualClock clock;
        ludo::inproc::ServicesOptions so;
        so.timeSource = [&clock] { return clock.now(); };
        ludo::inproc::Services services(so);
        for (int m = 0; m < kBatch; ++m) {
            auto r = ludo::sim::playMatch(o, static_cast<std::uint64_t>(1 + m), services, clock);
            if (!r.consistent || !r.finished) state.SkipWithError("a match diverged or did not finish");
            benchmark::DoNotOptimize(r.turns);
        }
        played += kBatch;
    }
    state.counters["matches_per_second"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
}

void ClassicFourSeatsTwoPeople(benchmark::State& state) { playBatch(state, ludo::MyGameMode::Classic, 2, 0); }
// The room plays as before checked dice: no draw through the service per roll.
void ClassicFourSeatsTwoPeopleUncheckedDevice(benchmark::State& state) {
    playBatch(state, ludo::MyGameMode::Classic, 2, 0, true);
}
void ClassicFourSeatsThreePeopleLeaving(benchmark::State& state) {
    playBatch(state, ludo::MyGameMode::Classic, 3, 0.3);
}

BENCHMARK(ClassicFourSeatsTwoPeople)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ClassicFourSeatsTwoPeopleUncheckedDevice)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(ClassicFourSeatsThreePeopleLeaving)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The same seeded account and room ids as the command, so the batch plays its matches.
    if (!ludo::sim::useSeededRandomBytes()) {
        std::cerr << "cannot set up the seeded random source\n";
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
