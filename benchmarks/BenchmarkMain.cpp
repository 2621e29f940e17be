// The one entry point of the benchmark program; every benchmarks/*.cpp adds
// its own cases to it.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
