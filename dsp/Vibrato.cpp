#include "dsp/Vibrato.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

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
    double amplitude;    // LFO swing in samples on either side of the centre
    int32_t halfDepth;   // centre delay in whole samples
    double increment;    // phase step per frame, radians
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

// 4-point, third-order Hermite (Catmull-Rom) between y1 and y2 at `frac`, in double precision.
inline double CubicInterpolate(double y0, double y1, double y2, double y3, double frac) {
    const double c1 = 0.5 * (y2 - y0);
    const double c2 = (2.0 * y2 + y0) - 0.5 * (5.0 * y1 + y3);
    const double c3 = 0.5 * (y3 + (3.0 * (y1 - y2) - y0));
    return ((c3 * frac + c2) * frac + c1) * frac + y1;
}

// The history is linear, oldest first: drop the oldest `frames` samples and append the input.
void AppendToHistory(float* history, const float* input, int32_t frames) {
    const int32_t keep = kHistoryLength - frames;
    std::memmove(history, history + frames, sizeof(float) * static_cast<size_t>(keep));
    std::memcpy(history + keep, input, sizeof(float) * static_cast<size_t>(frames));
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
        slot = new (std::nothrow) float[kHistoryLength]();
        if (slot == nullptr) {
            ReleaseHistory(settings);
            return false;
        }
    }
    return true;
}

void ReleaseHistory(EffectSettings& settings) {
    for (float*& slot : settings.history) {
        delete[] slot;
        slot = nullptr;
    }
}

int ProcessBlock(const StreamBlock& block, EffectSettings& settings) {
    const BlockParameters p = ReadParameters(settings);
    const int32_t frames = block.frameCount;
    const size_t channelCount = block.channels.size();
    const int32_t keep = kHistoryLength - frames;

    // All input goes into the history before any output overwrites the buffers.
    for (size_t k = 0; k < channelCount; ++k) {
        AppendToHistory(settings.history[k], block.channels[k], frames);
    }

    double phase = settings.lfoPhase;
    uint32_t framesProcessed = static_cast<uint32_t>(settings.framesProcessed);
    for (int32_t j = 0; j < frames; ++j) {
        const double w = std::cos(phase) * p.amplitude;
        const int32_t index = static_cast<int32_t>(std::floor(w));
        const double frac = w - index;
        const int32_t pos = keep + j - p.halfDepth;
        for (size_t k = 0; k < channelCount; ++k) {
            const float* h = settings.history[k];
            const float* taps = h + pos + index - 3;
            const float r = static_cast<float>(CubicInterpolate(taps[0], taps[1], taps[2], taps[3], frac));
            block.channels[k][j] = static_cast<float>(p.dryLevel * h[pos] + p.wet * r);
        }
        phase = phase + p.increment;
        ++framesProcessed;  // wraps at 2^32 like the host's 32-bit counter
    }
    settings.lfoPhase = phase;
    settings.framesProcessed = static_cast<int32_t>(framesProcessed);
    return 1;
}

}  // namespace vibrato
