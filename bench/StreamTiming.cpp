// SPDX-License-Identifier: ISC
// Wall time of ProcessStream on one fixed input, through the loaded plug-in (Plugin.so, or
// Plugin.dll on Windows): the same program is built for both, so that bench/windows.sh can set
// the two side by side in one run. Prints "<ns per frame> <seconds>".
//   stream_timing [SECONDS_OF_AUDIO] [CHANNELS] [BLOCK_FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/StreamDriver.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const int channels = argc > 2 ? std::atoi(argv[2]) : 2;
    const int32_t blockFrames = argc > 3 ? std::atoi(argv[3]) : 4096;
    const auto blocks = static_cast<int64_t>(seconds * 44100.0 / blockFrames);
    testing_support::LoadedPlugin plugin;
    StreamDriver stream(plugin.api(), channels, blockFrames);
    stream.Process();  // the first block touches the history's pages
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < blocks; ++i) stream.Process();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!stream.OutputIsSane()) return 1;
    std::printf("%.3f %.3f\n", elapsed.count() * 1e9 / static_cast<double>(blocks * blockFrames),
                elapsed.count());
    return 0;
}
