// SPDX-License-Identifier: ISC
// Digests of what the processor computes, built for Linux and for Windows alike, so that a test
// can compare the two platforms' outputs line by line (tests/dsp/same_samples.sh):
//   - the LFO's cosines over 2^27 phases of streams, in the runs the processor asks for, each
//     cosine's bits and each run's end phase;
//   - long streams through the loaded plug-in (Plugin.so or Plugin.dll) at several settings, every
//     output sample's bits.
// Everything it feeds in is made with integer arithmetic and exact double operations, so that both
// platforms feed the same. Prints one line per group of streams and per stream:
//   <what> <count> <64-bit digest in hex>
//   samples_digest [cosines|streams|all]
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/LfoCosine.h"
#include "tests/support/LoadedPlugin.h"

namespace {

// FNV-1a over 64-bit words.
struct Digest {
    uint64_t value = 0xcbf29ce484222325ull;
    void Add(uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xff;
            value *= 0x100000001b3ull;
        }
    }
    void Add(double x) {
        uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        Add(bits);
    }
    void Add(float x) {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        Add(static_cast<uint64_t>(bits));
    }
};

struct Random {
    uint64_t state;
    uint64_t Next() {  // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }  // exact
};

constexpr double kTwoPi = 6.283185307178;  // the processor's value
constexpr int kCosineGroups = 8;
constexpr int kStreamsPerGroup = 16;
constexpr int64_t kFramesPerStream = int64_t{1} << 20;  // 2^27 phases in all

// A stream's increment and start: rates of 0.1 to 10 Hz in steps of 0.01 Hz, sample rates of 8 to
// 384 kHz, starts spread over every binade up to the kernel's limit (one in eight from 0).
void CosineStreams(int group) {
    Random random{static_cast<uint64_t>(1000 + group)};
    Digest digest;
    int64_t phases = 0;
    double cosines[vibrato::kCosineRunFrames];
    for (int s = 0; s < kStreamsPerGroup; ++s) {
        const double frequency = 0.1 + 0.01 * static_cast<double>(random.Next() % 991);
        const double rate = static_cast<double>(8000 + random.Next() % 376001);
        const double increment = frequency * kTwoPi / rate;
        const int binade = static_cast<int>(random.Next() % 26);
        double start = (1.0 + random.Unit()) * static_cast<double>(int64_t{1} << binade);
        if (s % 8 == 0) start = 0.0;
        const int shape = s % 3;
        vibrato::CosineCarry carry{};
        double phase = start;
        for (int64_t done = 0; done < kFramesPerStream;) {
            const int32_t run = shape == 0   ? vibrato::kCosineRunFrames
                                : shape == 1 ? 64
                                             : static_cast<int32_t>(1 + random.Next() % 256);
            phase = vibrato::LfoCosines(phase, increment, run, cosines, carry);
            for (int32_t j = 0; j < run; ++j) digest.Add(cosines[j]);
            digest.Add(phase);
            done += run;
            phases += run;
        }
    }
    std::printf("cosines-group-%d %" PRId64 " %016" PRIx64 "\n", group, phases, digest.value);
}

struct StreamSetting {
    const char* name;
    double frequency;
    int32_t depth;
    double dryLevel;
    int32_t sampleRate;
    int channels;
    int32_t blockFrames;
    double startPhase;  // as a stream reaches after a time, set in the record after OpenStream
    int64_t frames;
};

const StreamSetting kStreams[] = {
    {"default-10Hz-44k1-4096", 10.0, 50, 0.0, 44100, 2, 4096, 0.0, int64_t{1} << 24},
    {"slow-shallow-8k-64-mono", 0.1, 1, 0.5, 8000, 1, 64, 0.0, int64_t{1} << 22},
    {"deep-192k-odd-blocks", 3.7, 100, 0.25, 192000, 2, 1000, 1.0e6, int64_t{1} << 24},
    {"across-the-kernels-limit", 10.0, 77, 0.0, 48000, 8, 777, 0x1p26 - 1.0e4, int64_t{1} << 23},
    {"far-beyond-the-limit", 9.9, 100, 0.1, 22050, 2, 4096, 1.0e9, int64_t{1} << 20},
};

struct Source {
    Random random;
    int64_t delivered = 0;
};

// 24-bit samples, exact as floats.
uint32_t Deliver(intptr_t context, StreamBlock* block) {
    Source& source = *reinterpret_cast<Source*>(context);
    for (float* channel : block->channels) {
        for (int32_t i = 0; i < block->frameCount; ++i) {
            const auto value = static_cast<int32_t>(source.random.Next() >> 40) - (1 << 23);
            channel[i] = static_cast<float>(value) * 0x1p-24f;
        }
    }
    source.delivered += block->frameCount;
    return static_cast<uint32_t>(block->frameCount);
}

bool Stream(const testing_support::EntryPoints& api, const StreamSetting& setting) {
    EffectSettings* record = nullptr;
    if (api.initialize(nullptr, L"Vibrato", nullptr, &record) != 1) return false;
    record->frequency = setting.frequency;
    record->depth = setting.depth;
    record->dryLevel = setting.dryLevel;
    const StreamFormat format{0, setting.sampleRate};
    if (api.openStream(record, &format) != 0) return false;
    record->lfoPhase = setting.startPhase;
    Source source{{static_cast<uint64_t>(setting.sampleRate) * 31 + setting.channels}};
    api.setStreamCallBack(&Deliver, reinterpret_cast<intptr_t>(&source), record);
    std::vector<float> samples(static_cast<size_t>(setting.channels) *
                               static_cast<size_t>(setting.blockFrames));
    StreamBlock block{};
    for (int k = 0; k < setting.channels; ++k) {
        block.channels.push_back(samples.data() +
                                 static_cast<size_t>(k) * static_cast<size_t>(setting.blockFrames));
    }
    block.frameCount = setting.blockFrames;
    Digest digest;
    int64_t frames = 0;
    while (frames < setting.frames) {
        const uint32_t done = api.processStream(&block, record);
        if (done != static_cast<uint32_t>(setting.blockFrames)) return false;
        for (float sample : samples) digest.Add(sample);
        frames += done;
    }
    digest.Add(record->lfoPhase);
    std::printf("stream-%s %" PRId64 " %016" PRIx64 "\n", setting.name, frames, digest.value);
    api.closeStream(record);
    api.free(record);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "all";
    if (what == "cosines" || what == "all") {
        for (int group = 0; group < kCosineGroups; ++group) CosineStreams(group);
    }
    if (what == "streams" || what == "all") {
        const testing_support::LoadedPlugin plugin;
        for (const StreamSetting& setting : kStreams) {
            if (!Stream(plugin.api(), setting)) {
                std::fprintf(stderr, "stream %s: the plug-in refused it\n", setting.name);
                return 1;
            }
        }
    }
    std::fflush(stdout);
    return 0;
}
