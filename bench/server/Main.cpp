// One entry point for the service benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
