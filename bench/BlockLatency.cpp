// SPDX-License-Identifier: ISC
// The time of each ProcessStream call over a million 64-frame blocks, for 2 and 8 channels: the
// median, the 99th and 99.99th percentiles and the worst, and the 99.99th percentile over the
// median (the spread an audio thread must budget for).
//   block_latency [PLUGIN_SO [BLOCKS]]      (Plugin.so beside the program, 1000000 blocks)
//
// The stream is the same in every pass (same input, same settings), so block i does the same
// work each time; the second table takes, block by block, the shortest of three passes. A block
// that is slow by its own work is slow in all three, one that an interrupt or another process hit
// is rarely hit thrice, so that table shows the processor's spread with the machine's noise
// mostly taken out. The first table is one pass as it came.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/StreamDriver.h"

namespace {

constexpr int32_t kBlockFrames = 64;
constexpr int kPasses = 3;
constexpr long kWarmUpBlocks = 10000;

std::vector<double> TimeBlocks(const testing_support::EntryPoints& plugin, int channels,
                               long blocks) {
    StreamDriver driver(plugin, channels, kBlockFrames);
    for (long i = 0; i < kWarmUpBlocks; ++i) driver.Process();
    std::vector<double> micros(static_cast<size_t>(blocks));
    for (long i = 0; i < blocks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        driver.Process();
        const auto end = std::chrono::steady_clock::now();
        micros[static_cast<size_t>(i)] =
            std::chrono::duration<double, std::micro>(end - start).count();
    }
    if (!driver.OutputIsSane()) {
        std::fprintf(stderr, "block_latency: output left the signal range\n");
        std::exit(1);
    }
    return micros;
}

void PrintRow(const char* what, int channels, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double fraction) {
        return micros[static_cast<size_t>(fraction * static_cast<double>(micros.size() - 1))];
    };
    const double median = at(0.5);
    const double p9999 = at(0.9999);
    std::printf("| %-22s | %8d | %7.3f | %7.3f | %9.3f | %8.2f | %11.2f |\n", what, channels,
                median, at(0.99), p9999, micros.back(), p9999 / median);
}

}  // namespace

int main(int argc, char** argv) {
    const testing_support::LoadedPlugin library =
        argc > 1 ? testing_support::LoadedPlugin(argv[1]) : testing_support::LoadedPlugin();
    const long blocks = argc > 2 ? std::atol(argv[2]) : 1000000;
    if (blocks < 10000) {
        std::fprintf(stderr, "usage: %s [PLUGIN_SO [BLOCKS >= 10000]]\n", argv[0]);
        return 2;
    }
    const testing_support::EntryPoints& plugin = library.api();
    // One processor for the whole run: no migration between cores in the middle of a block.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    std::printf("%ld blocks of %d frames, microseconds per ProcessStream call\n", blocks,
                kBlockFrames);
    std::printf("| %-22s | %8s | %7s | %7s | %9s | %8s | %11s |\n", "timing", "channels", "p50",
                "p99", "p99.99", "max", "p99.99/p50");
    std::printf(
        "|------------------------|----------|---------|---------|-----------|----------|"
        "-------------|\n");
    for (int channels : {2, 8}) {
        std::vector<double> shortest;
        for (int pass = 0; pass < kPasses; ++pass) {
            std::vector<double> micros = TimeBlocks(plugin, channels, blocks);
            if (pass == 0) {
                PrintRow("one pass", channels, micros);
                shortest = micros;
            } else {
                for (size_t i = 0; i < micros.size(); ++i)
                    shortest[i] = std::min(shortest[i], micros[i]);
            }
        }
        PrintRow("shortest of 3, by block", channels, shortest);
    }
    return 0;
}
