// SPDX-License-Identifier: ISC
// A plain vibrato processor to hold the plug-in's against: one linear 40000-sample history per
// channel, shifted by a whole-history move every block, and the arithmetic written out once in
// the order the plug-in must follow. Nothing here is shared with dsp/ but the correctly rounded
// cosine, which tests/dsp/CorrectCosineTest.cpp holds against MPFR.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/CorrectCosine.h"
#include "platform/channels/ChannelList.h"

namespace reference {

inline constexpr int32_t kHistoryLength = 40000;
inline constexpr int32_t kMaxSliceFrames = 4096;

inline double ExponentialScale(double value, double lo, double hi) {
    return lo + std::pow(hi - lo + 1.0, (value - lo) / (hi - lo)) - 1.0;
}

inline double MsToSamples(double ms, int32_t sampleRate) {
    return static_cast<double>(sampleRate) * ms / 1000.0;
}

// One output sample from the four taps y[0..3] around the read point (`frac` past y[1]) and the
// centre tap `dry`: the Catmull-Rom cubic in double precision, rounded to float, mixed in double
// precision and rounded to float.
inline float Sample(const float* y, float dry, double frac, double dryLevel, double wet) {
    const double y0 = y[0];
    const double y1 = y[1];
    const double y2 = y[2];
    const double y3 = y[3];
    const double c1 = 0.5 * (y2 - y0);
    const double c2 = (2.0 * y2 + y0) - 0.5 * (5.0 * y1 + y3);
    const double c3 = 0.5 * (y3 + (3.0 * (y1 - y2) - y0));
    const float r = static_cast<float>(((c3 * frac + c2) * frac + c1) * frac + y1);
    return static_cast<float>(dryLevel * static_cast<double>(dry) + wet * static_cast<double>(r));
}

// The three parameters as the processor uses them (already inside their ranges).
struct Parameters {
    double frequency;
    double dryLevel;
    int32_t depth;
};

class Processor {
  public:
    Processor(int channels, int32_t sampleRate)
        : sampleRate_(sampleRate),
          history_(static_cast<size_t>(channels), std::vector<float>(kHistoryLength, 0.0f)) {}

    // One block of at most kMaxSliceFrames frames, in place.
    void ProcessBlock(const ChannelList& channels, int32_t frameCount, const Parameters& p) {
        const double depthMs = ExponentialScale(static_cast<double>(p.depth), 1.0, 100.0);
        const double depthSamples = MsToSamples(depthMs, sampleRate_);
        const double halfSwing = depthSamples * 0.5;
        const int32_t centreFrames = static_cast<int32_t>(depthSamples) / 2;
        const double wet = 1.0 - p.dryLevel;
        const double increment = p.frequency * 6.283185307178 / static_cast<double>(sampleRate_);
        const int32_t keep = kHistoryLength - frameCount;

        for (size_t k = 0; k < channels.size(); ++k) {
            float* h = history_[k].data();
            std::memmove(h, h + frameCount, sizeof(float) * static_cast<size_t>(keep));
            std::memcpy(h + keep, channels[k], sizeof(float) * static_cast<size_t>(frameCount));
        }

        double phase = lfoPhase_;
        for (int32_t j = 0; j < frameCount; ++j) {
            const double w = vibrato::CorrectlyRoundedCos(phase) * halfSwing;
            const int32_t index = static_cast<int32_t>(std::floor(w));
            const double frac = w - index;
            const int32_t pos = keep + j - centreFrames;
            for (size_t k = 0; k < channels.size(); ++k) {
                const float* h = history_[k].data();
                channels[k][j] = Sample(h + pos + index - 3, h[pos], frac, p.dryLevel, wet);
            }
            phase = phase + increment;
            ++framesProcessed_;
        }
        lfoPhase_ = phase;
    }

    const std::vector<float>& History(size_t channel) const { return history_[channel]; }
    double LfoPhase() const { return lfoPhase_; }
    uint32_t FramesProcessed() const { return framesProcessed_; }

  private:
    int32_t sampleRate_;
    std::vector<std::vector<float>> history_;
    double lfoPhase_ = 0.0;
    uint32_t framesProcessed_ = 0;
};

}  // namespace reference
