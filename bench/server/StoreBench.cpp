// Durable player-record updates per second on the SQLite store, from 1, 8 and 64 writers at once.
// Each update is acknowledged only after its commit is on disk (synchronous=FULL), so a single
// writer pays one fsync per update; concurrent writers share one transaction and one fsync.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "server/store/SqliteStore.h"

namespace {

using namespace ludo::store;

std::unique_ptr<SqliteStore> shared;
std::filesystem::path folder;

void openStore(const benchmark::State&) {
    // The data directory of a real server: on the project's disk, not in memory.
    folder = std::filesystem::current_path() / ("bench-store-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    shared = std::make_unique<SqliteStore>((folder / "ludo.sqlite3").string());
}

void closeStore(const benchmark::State&) {
    shared.reset();
    std::filesystem::remove_all(folder);
}

void DurableRecordUpdates(benchmark::State& state) {
    const std::string account = "W" + std::to_string(state.thread_index());
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        bool stored = shared->applyRecordChanges(account, {{"Coins", std::to_string(n)}, {"GamesPlayed", std::to_string(n / 2)}},
                                                 false, n, 100);
        if (!stored) state.SkipWithError("update refused");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(DurableRecordUpdates)
    ->Setup(openStore)
    ->Teardown(closeStore)
    ->Threads(1)
    ->Threads(8)
    ->Threads(64)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
