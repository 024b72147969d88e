#include "dsp/Vibrato.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vibrato {

double ExponentialScale(double value, double lo, double hi) {
    return lo + std::pow(hi - lo + 1.0, (value - lo) / (hi - lo)) - 1.0;
}

double MsToSamples(double ms, int32_t sampleRate) {
    return static_cast<double>(sampleRate) * ms / 1000.0;
}

namespace {

// Per-block constants derived from the record's parameters.
struct BlockParameters {
    double dryLevel;
    double wet;
    double amplitude;   // LFO swing in samples on either side of the centre
    int32_t halfDepth;  // centre delay in whole samples
    double increment;   // phase step per frame, radians
};

struct DepthGeometry {
    double amplitude;
    int32_t halfDepth;
};

DepthGeometry GeometryFor(int32_t depth, int32_t sampleRate) {
    const double depthMs = ExponentialScale(static_cast<double>(depth), 1.0, 100.0);
    const double depthSamples = MsToSamples(depthMs, sampleRate);
    return {depthSamples * 0.5, static_cast<int32_t>(depthSamples) / 2};
}

// The parameters are written by the settings window's thread: read each once, without a race.
// Values outside their ranges (a record written by something other than this plug-in) are pulled
// back in, so that no tap can leave the history.
BlockParameters ReadParameters(EffectSettings& settings) {
    double frequency = std::atomic_ref<double>(settings.frequency).load(std::memory_order_relaxed);
    double dryLevel = std::atomic_ref<double>(settings.dryLevel).load(std::memory_order_relaxed);
    int32_t depth = std::atomic_ref<int32_t>(settings.depth).load(std::memory_order_relaxed);
    if (!(frequency >= 0.0)) frequency = 0.0;
    if (frequency > 10.0) frequency = 10.0;
    if (!(dryLevel >= 0.0)) dryLevel = 0.0;
    if (dryLevel > 1.0) dryLevel = 1.0;
    if (depth < kMinDepth) depth = kMinDepth;
    if (depth > kMaxDepth) depth = kMaxDepth;

    const DepthGeometry geometry = GeometryFor(depth, settings.sampleRate);
    return {dryLevel, 1.0 - dryLevel, geometry.amplitude, geometry.halfDepth,
            frequency * kTwoPi / static_cast<double>(settings.sampleRate)};
}

// Frames whose LFO taps are computed ahead of the channel pass: small tables (3 KiB) on the
// stack that stay in the first-level cache while every channel reads them.
constexpr int32_t kChunkFrames = 256;

// The LFO for a run of frames: per frame, where the four taps start relative to the frame's
// centre tap, and the fraction between the middle two. One cosine per frame, for all channels.
struct LfoTaps {
    int32_t tapOffset[kChunkFrames];  // frame index + floor(w) - 3
    double frac[kChunkFrames];        // w - floor(w), in [0, 1)
};

// floor(w) as an int, for |w| far below 2^31 (w is at most the swing of the deepest setting).
inline int32_t FloorToInt(double w) {
    const auto truncated = static_cast<int32_t>(w);
    return truncated - (w < static_cast<double>(truncated) ? 1 : 0);
}

// Fills `taps` for `frames` frames from `phase` and returns the phase after them, one addition
// per frame.
double ComputeLfoTaps(double phase, const BlockParameters& p, int32_t frames, LfoTaps& taps) {
    for (int32_t j = 0; j < frames; ++j) {
        const double w = std::cos(phase) * p.amplitude;
        const int32_t index = FloorToInt(w);
        taps.frac[j] = w - index;
        taps.tapOffset[j] = j + index - 3;
        phase = phase + p.increment;
    }
    return phase;
}

// One frame of one channel: the 4-point, third-order Hermite (Catmull-Rom) between y1 and y2 at
// `frac` in double precision, rounded to float, then mixed with the centre tap `x`.
inline float MixOne(const float* y, float x, double frac, double dry, double wet) {
    const double y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];
    const double c1 = 0.5 * (y2 - y0);
    const double c2 = (2.0 * y2 + y0) - 0.5 * (5.0 * y1 + y3);
    const double c3 = 0.5 * (y3 + (3.0 * (y1 - y2) - y0));
    const auto r = static_cast<float>(((c3 * frac + c2) * frac + c1) * frac + y1);
    return static_cast<float>(dry * static_cast<double>(x) + wet * static_cast<double>(r));
}

typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));

inline Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The channel pass over `frames` frames whose centre taps start at `centre`: MixOne for four
// frames at a time, lane by lane the same operations in the same order, so the samples come out
// bit for bit as MixOne's. Built for AVX too (no FMA: nothing may fuse), chosen at load time.
__attribute__((target_clones("avx", "default"))) void MixChannel(const float* centre,
                                                                 const LfoTaps& taps,
                                                                 int32_t frames, double dry,
                                                                 double wet, float* out) {
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        // Each frame's four taps are adjacent: load them as one row, then transpose the four
        // rows into one vector per tap.
        const Float4 a = Load4(centre + taps.tapOffset[j]);
        const Float4 b = Load4(centre + taps.tapOffset[j + 1]);
        const Float4 c = Load4(centre + taps.tapOffset[j + 2]);
        const Float4 d = Load4(centre + taps.tapOffset[j + 3]);
        const Float4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
        const Float4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
        const Float4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
        const Float4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
        const Double4 y0 =
            __builtin_convertvector(__builtin_shufflevector(ab01, cd01, 0, 1, 4, 5), Double4);
        const Double4 y1 =
            __builtin_convertvector(__builtin_shufflevector(ab01, cd01, 2, 3, 6, 7), Double4);
        const Double4 y2 =
            __builtin_convertvector(__builtin_shufflevector(ab23, cd23, 0, 1, 4, 5), Double4);
        const Double4 y3 =
            __builtin_convertvector(__builtin_shufflevector(ab23, cd23, 2, 3, 6, 7), Double4);
        Double4 frac;
        std::memcpy(&frac, taps.frac + j, sizeof frac);

        const Double4 c1 = 0.5 * (y2 - y0);
        const Double4 c2 = (2.0 * y2 + y0) - 0.5 * (5.0 * y1 + y3);
        const Double4 c3 = 0.5 * (y3 + (3.0 * (y1 - y2) - y0));
        const Float4 r =
            __builtin_convertvector(((c3 * frac + c2) * frac + c1) * frac + y1, Float4);
        const Double4 x = __builtin_convertvector(Load4(centre + j), Double4);
        const Double4 mixed = dry * x + wet * __builtin_convertvector(r, Double4);
        const Float4 result = __builtin_convertvector(mixed, Float4);
        std::memcpy(out + j, &result, sizeof result);
    }
    for (; j < frames; ++j) {
        out[j] = MixOne(centre + taps.tapOffset[j], centre[j], taps.frac[j], dry, wet);
    }
}

}  // namespace

bool SampleRateFits(int32_t sampleRate) {
    if (sampleRate <= 0) return false;
    const DepthGeometry geometry = GeometryFor(kMaxDepth, sampleRate);
    // Smallest history index read: keep - halfDepth - ceil(amplitude) - 3, with keep for the
    // largest block.
    const double reach = geometry.halfDepth + std::ceil(geometry.amplitude) + 3.0;
    return reach <= static_cast<double>(kHistoryLength - kMaxBlockFrames);
}

bool AllocateHistory(EffectSettings& settings) {
    for (float*& slot : settings.history) {
        slot = AllocateHistoryWindow();
        if (slot == nullptr) {
            ReleaseHistory(settings);
            return false;
        }
    }
    return true;
}

void ReleaseHistory(EffectSettings& settings) {
    for (float*& slot : settings.history) {
        ReleaseHistoryWindow(slot);
        slot = nullptr;
    }
}

int ProcessBlock(const StreamBlock& block, EffectSettings& settings) {
    const BlockParameters p = ReadParameters(settings);
    const int32_t frames = block.frameCount;
    const size_t channelCount = block.channels.size();
    float* const* channels = block.channels.data();
    const int32_t keep = kHistoryLength - frames;

    // All input goes into the history before any output overwrites the buffers (a host may hand
    // the same buffer to two channels).
    for (size_t k = 0; k < channelCount; ++k) {
        settings.history[k] = AppendToHistory(settings.history[k], channels[k], frames);
    }

    // Frames outer, channels inner, as the LFO asks; every sample depends only on the history and
    // its frame's taps, so each run of frames is done channel by channel.
    double phase = settings.lfoPhase;
    LfoTaps taps;
    for (int32_t first = 0; first < frames; first += kChunkFrames) {
        const int32_t run = std::min(kChunkFrames, frames - first);
        phase = ComputeLfoTaps(phase, p, run, taps);
        for (size_t k = 0; k < channelCount; ++k) {
            const float* centre = settings.history[k] + keep + first - p.halfDepth;
            MixChannel(centre, taps, run, p.dryLevel, p.wet, channels[k] + first);
        }
    }
    settings.lfoPhase = phase;
    // Counts frames modulo 2^32, as the host's 32-bit counter does.
    settings.framesProcessed = static_cast<int32_t>(
        static_cast<uint32_t>(settings.framesProcessed) + static_cast<uint32_t>(frames));
    return 1;
}

}  // namespace vibrato
