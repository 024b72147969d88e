// SPDX-License-Identifier: ISC
// compare_audio EXPECTED ACTUAL [--skip N] [--from F]: exits 0 when both files hold the same
// channel count, sample rate and frames, and every sample of ACTUAL has the bits of the sample of
// EXPECTED in the same place (after the first N frames of ACTUAL are dropped, for a host that
// prepends its latency compensation; from frame F of EXPECTED on, for two renders that agree only
// once their histories hold the same input). Otherwise says where they first differ and exits 1.
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;
};

bool Read(const char* path, Audio& audio) {
    SNDFILE* file = sf_open(path, SFM_READ, &audio.info);
    if (file == nullptr) {
        std::fprintf(stderr, "compare_audio: cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    audio.samples.resize(static_cast<size_t>(audio.info.frames) *
                         static_cast<size_t>(audio.info.channels));
    const sf_count_t got = sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return got == audio.info.frames;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

int main(int argc, char** argv) {
    long skip = 0, from = 0;
    bool usage = argc < 3;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 < argc && std::strcmp(argv[i], "--skip") == 0) {
            skip = std::strtol(argv[i + 1], nullptr, 10);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--from") == 0) {
            from = std::strtol(argv[i + 1], nullptr, 10);
        } else {
            usage = true;
        }
    }
    if (usage || skip < 0 || from < 0) {
        std::fprintf(stderr,
                     "usage: compare_audio EXPECTED ACTUAL [--skip FRAMES] [--from FRAME]\n");
        return 2;
    }
    Audio expected, actual;
    if (!Read(argv[1], expected) || !Read(argv[2], actual)) return 1;
    const SF_INFO& e = expected.info;
    const SF_INFO& a = actual.info;
    if (e.channels != a.channels || e.samplerate != a.samplerate || a.frames - skip != e.frames ||
        from > e.frames) {
        std::fprintf(stderr,
                     "compare_audio: %s has %d channels, %d Hz, %lld frames; %s has %d, %d Hz, "
                     "%lld frames (%ld skipped)\n",
                     argv[1], e.channels, e.samplerate, static_cast<long long>(e.frames), argv[2],
                     a.channels, a.samplerate, static_cast<long long>(a.frames), skip);
        return 1;
    }
    const size_t offset = static_cast<size_t>(skip) * static_cast<size_t>(a.channels);
    for (size_t i = static_cast<size_t>(from) * static_cast<size_t>(e.channels);
         i < expected.samples.size(); ++i) {
        const float want = expected.samples[i];
        const float got = actual.samples[i + offset];
        if (Bits(want) != Bits(got)) {
            std::fprintf(stderr, "compare_audio: frame %zu channel %zu: expected %.9g, got %.9g\n",
                         i / static_cast<size_t>(e.channels), i % static_cast<size_t>(e.channels),
                         want, got);
            return 1;
        }
    }
    std::printf("%lld frames x %d channels identical\n", static_cast<long long>(e.frames - from),
                e.channels);
    return 0;
}
