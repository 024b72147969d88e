// SPDX-License-Identifier: ISC
// ProcessStream through the loaded Plugin.so, per channel count and host block size.
#include <benchmark/benchmark.h>

#include "bench/StreamDriver.h"

namespace {

const testing_support::EntryPoints& Plugin() {
    static const testing_support::LoadedPlugin library;
    static const testing_support::EntryPoints& entryPoints = library.api();
    return entryPoints;
}

void BM_ProcessStream(benchmark::State& state) {
    const auto channels = static_cast<int>(state.range(0));
    const auto blockFrames = static_cast<int32_t>(state.range(1));
    StreamDriver driver(Plugin(), channels, blockFrames);
    for (auto _ : state) {
        benchmark::DoNotOptimize(driver.Process());
    }
    if (!driver.OutputIsSane()) state.SkipWithError("output left the signal range");
    const double frames = static_cast<double>(state.iterations()) * blockFrames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // seconds per frame, shown with its SI prefix (27.8ns)
    state.counters["time/frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ProcessStream)
    ->ArgNames({"channels", "block"})
    ->ArgsProduct({{1, 2, 8}, {16, 64, 256, 1024, 4096, 10000}});

}  // namespace

BENCHMARK_MAIN();
