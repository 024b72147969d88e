// SPDX-License-Identifier: ISC
// The floor of the whole-process comparison: what any vibrato of this design must at least do.
// Reads IN with libsndfile, computes one std::cos per frame, copies the samples and writes OUT in
// the input's format.   vibrato_floor IN OUT
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    SF_INFO info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (in == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    SF_INFO outInfo = info;
    SNDFILE* out = sf_open(argv[2], SFM_WRITE, &outInfo);
    if (out == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[2], sf_strerror(nullptr));
        sf_close(in);
        return 1;
    }
    constexpr sf_count_t kBlock = 4096;
    const auto channels = static_cast<size_t>(info.channels);
    std::vector<float> input(kBlock * channels);
    std::vector<float> output(kBlock * channels);
    const double increment = 5.0 * 6.283185307178 / info.samplerate;
    double phase = 0.0;
    double lfo = 0.0;  // kept, so that the cosine is computed
    int status = 0;
    for (;;) {
        const sf_count_t frames = sf_readf_float(in, input.data(), kBlock);
        if (frames <= 0) break;
        for (sf_count_t j = 0; j < frames; ++j) {
            lfo += std::cos(phase);
            phase += increment;
            for (size_t k = 0; k < channels; ++k) {
                output[static_cast<size_t>(j) * channels + k] =
                    input[static_cast<size_t>(j) * channels + k];
            }
        }
        if (sf_writef_float(out, output.data(), frames) != frames) {
            std::fprintf(stderr, "%s: %s\n", argv[2], sf_strerror(out));
            status = 1;
            break;
        }
    }
    sf_close(in);
    if (sf_close(out) != 0) status = 1;
    volatile double sink = lfo;
    (void)sink;
    return status;
}
