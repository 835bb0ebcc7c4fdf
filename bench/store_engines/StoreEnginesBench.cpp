// Record updates per second through each store engine, with every write durable (flushed at
// commit): the embedded SQLite file against a PostgreSQL server started for the run in a
// temporary folder (unix socket, the same machine). Threads stand for a node's request pool;
// each thread updates its own player's record, as players do.
//
//   build/bench/bench_store_engines --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "server/core/OpenStore.h"
#include "tests/support/EngineServers.h"

namespace {

using ludo::store::Store;

// One store per engine for the whole run, shared by the threads of a benchmark.
struct Engines {
    std::string sqliteDir;
    std::unique_ptr<Store> sqlite;
    ludo::testsupport::PostgresServer postgres;
    std::unique_ptr<Store> pg;

    Engines() {
        char pattern[] = "/tmp/ludo-bench-store.XXXXXX";
        sqliteDir = ::mkdtemp(pattern);
        sqlite = ludo::core::openStore(sqliteDir + "/ludo.db");
        if (auto why = ludo::testsupport::PostgresServer::unavailable()) {
            std::cerr << "PostgreSQL left out: " << *why << "\n";
            return;
        }
        if (!postgres.start()) {
            std::cerr << "PostgreSQL left out: " << postgres.error() << "\n";
            return;
        }
        pg = ludo::core::openStore(postgres.createDatabase("bench"), 16);
    }
    ~Engines() {
        sqlite.reset();
        std::filesystem::remove_all(sqliteDir);
    }
    static Engines& get() {
        static Engines engines;
        return engines;
    }
};

void updates(benchmark::State& state, Store* store) {
    if (store == nullptr) {
        state.SkipWithError("engine not available");
        return;
    }
    const std::string account = "bench-" + std::to_string(state.thread_index());
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        bool ok = store->applyRecordChanges(account, {{"GamesPlayed", std::to_string(n)}, {"Coins", std::to_string(n * 10)}},
                                            true, n, 200);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["updates/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RecordUpdateSqlite(benchmark::State& state) { updates(state, Engines::get().sqlite.get()); }
void RecordUpdatePostgres(benchmark::State& state) { updates(state, Engines::get().pg.get()); }

// Real time: the threads wait on disk flushes, not on the processor. 64 writers is a busy
// node's request pool; concurrent writers share commits, so the rate grows with them.
BENCHMARK(RecordUpdateSqlite)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RecordUpdatePostgres)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
