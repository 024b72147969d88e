// SPDX-License-Identifier: ISC
// Runs ProcessStream over a fixed number of frames for callgrind to count:
//   callgrind_driver CHANNELS BLOCK_FRAMES TOTAL_FRAMES
// Run under valgrind --tool=callgrind --toggle-collect=ProcessStream (see callgrind.sh).
#include <cstdio>
#include <cstdlib>

#include "bench/StreamDriver.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CHANNELS BLOCK_FRAMES TOTAL_FRAMES\n", argv[0]);
        return 2;
    }
    const int channels = std::atoi(argv[1]);
    const int32_t blockFrames = std::atoi(argv[2]);
    const long long totalFrames = std::atoll(argv[3]);
    if (channels < 1 || channels > 8 || blockFrames < 1 || totalFrames < blockFrames) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }
    const testing_support::LoadedPlugin library;
    const testing_support::EntryPoints& plugin = library.api();
    StreamDriver driver(plugin, channels, blockFrames);
    for (long long done = 0; done < totalFrames; done += blockFrames) driver.Process();
    if (!driver.OutputIsSane()) {
        std::fprintf(stderr, "%s: output left the signal range\n", argv[0]);
        return 1;
    }
    return 0;
}
