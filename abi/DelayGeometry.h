// SPDX-License-Identifier: ISC
// How the depth control maps to delays: the arithmetic that the processor runs and that a host
// needs to know how long the delayed input rings on after the last frame (the tail) and what a
// depth means in milliseconds. One definition serves both, so that they agree to the last bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "abi/ParameterTable.h"

namespace vibrato {

// The depth control's range as whole numbers; it maps onto a delay swing of as many ms.
inline constexpr int32_t kMinDepth = static_cast<int32_t>(kDepth.min);
inline constexpr int32_t kMaxDepth = static_cast<int32_t>(kDepth.max);

// lo + (hi - lo + 1)^((value - lo) / (hi - lo)) - 1: maps lo..hi onto itself exponentially.
inline double ExponentialScale(double value, double lo, double hi) {
    return lo + std::pow(hi - lo + 1.0, (value - lo) / (hi - lo)) - 1.0;
}

// (double)sampleRate * ms / 1000, not rounded.
inline double MsToSamples(double ms, int32_t sampleRate) {
    return static_cast<double>(sampleRate) * ms / 1000.0;
}

// The delay swing of a depth control value, in ms.
inline double DepthMs(int32_t depth) {
    return ExponentialScale(static_cast<double>(depth), kDepth.min, kDepth.max);
}

// Where the taps lie at a depth and rate: the LFO swings `halfSwing` samples either side of a
// centre `centreFrames` whole samples behind the newest input.
struct DepthGeometry {
    double halfSwing;
    int32_t centreFrames;
};

// The same from the swing in ms, DepthMs(depth).
inline DepthGeometry GeometryFromMs(double depthMs, int32_t sampleRate) {
    const double depthSamples = MsToSamples(depthMs, sampleRate);
    return {depthSamples * 0.5, static_cast<int32_t>(depthSamples) / 2};
}

inline DepthGeometry GeometryFor(int32_t depth, int32_t sampleRate) {
    return GeometryFromMs(DepthMs(depth), sampleRate);
}

// How many frames behind the newest input sample the oldest tap reads at this depth control
// value and rate: the centre delay, the LFO's swing rounded up and the interpolator's three.
inline int64_t LongestDelayFrames(int32_t depth, int32_t sampleRate) {
    const DepthGeometry geometry = GeometryFor(depth, sampleRate);
    return geometry.centreFrames + static_cast<int64_t>(std::ceil(geometry.halfSwing)) + 3;
}

}  // namespace vibrato
