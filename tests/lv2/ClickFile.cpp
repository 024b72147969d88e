// SPDX-License-Identifier: ISC
// The click measure (tests/daw/ClickMeasure.h) of a file that a host wrote: how far the first
// channel's largest fourth difference in the half second from FRAME stands over the steady state
// before FRAME and long after it, in dB.
//   click_file FILE FRAME
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/daw/ClickMeasure.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE FRAME\n", argv[0]);
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 2;
    }
    std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    std::vector<float> first(static_cast<size_t>(info.frames));
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = interleaved[i * static_cast<size_t>(info.channels)];
    const auto frame = static_cast<size_t>(std::strtoul(argv[2], nullptr, 10));
    const auto rate = static_cast<size_t>(info.samplerate);
    if (frame < rate / 2 || frame + 2 * rate > first.size()) {
        std::fprintf(stderr, "%s: frame %zu leaves no half second before it and two after\n",
                     argv[1], frame);
        return 2;
    }
    const double db = click_measure::StandsOutDb(first, frame, rate);
    // A silent file measures no number, and a script's comparison must not take that for small.
    if (!std::isfinite(db)) {
        std::fprintf(stderr, "%s: no measure at frame %s (silent?)\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%.1f\n", db);
    return 0;
}
