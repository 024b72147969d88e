// SPDX-License-Identifier: ISC
#include "dsp/Vibrato.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <type_traits>

#include "abi/ParameterTable.h"
#include "dsp/LfoCosine.h"
#include "dsp/MixChannel.h"
#include "dsp/Sweep.h"

namespace vibrato {

namespace {

// Per-block constants derived from the record's parameters.
using BlockParameters = SweepParameters;

// DepthMs of every depth control value, computed when the library is loaded: a block then costs
// a table read instead of a pow.
struct DepthTable {
    double ms[kMaxDepth - kMinDepth + 1];
    DepthTable() {
        for (int32_t depth = kMinDepth; depth <= kMaxDepth; ++depth) {
            ms[depth - kMinDepth] = DepthMs(depth);
        }
    }
};

const DepthTable depthTable;

// Values outside their ranges (a record written by something other than this plug-in) are pulled
// back in, so that no tap can leave the history.
BlockParameters DeriveParameters(double frequency, double dryLevel, int32_t depth,
                                 int32_t sampleRate) {
    if (!(frequency >= 0.0)) frequency = 0.0;
    if (frequency > kRate.max) frequency = kRate.max;
    if (!(dryLevel >= 0.0)) dryLevel = 0.0;
    if (dryLevel > 1.0) dryLevel = 1.0;
    if (depth < kMinDepth) depth = kMinDepth;
    if (depth > kMaxDepth) depth = kMaxDepth;

    const DepthGeometry geometry = GeometryFromMs(depthTable.ms[depth - kMinDepth], sampleRate);
    return {dryLevel, 1.0 - dryLevel, geometry.halfSwing, geometry.centreFrames,
            frequency * kTwoPi / static_cast<double>(sampleRate)};
}

// Not inlined: the blocks that find their parameters as the last block left them then prepare
// nothing for it.
[[gnu::noinline]] void Remember(DerivedParameters& last, double frequency, double dryLevel,
                                int32_t depth, int32_t sampleRate) {
    last = {std::bit_cast<uint64_t>(frequency), std::bit_cast<uint64_t>(dryLevel), depth,
            sampleRate, DeriveParameters(frequency, dryLevel, depth, sampleRate)};
}

// The parameters are written by the settings window's thread: each is read once, without a race,
// every block.
const BlockParameters& ReadParameters(EffectSettings& settings, DerivedParameters& last) {
    const double frequency =
        std::atomic_ref<double>(settings.frequency).load(std::memory_order_relaxed);
    const double dryLevel =
        std::atomic_ref<double>(settings.dryLevel).load(std::memory_order_relaxed);
    const int32_t depth = std::atomic_ref<int32_t>(settings.depth).load(std::memory_order_relaxed);
    const int32_t sampleRate = settings.sampleRate;
    // Compared bit for bit, so that a NaN read again counts as the same value.
    const auto frequencyBits = std::bit_cast<uint64_t>(frequency);
    const auto dryLevelBits = std::bit_cast<uint64_t>(dryLevel);
    if (last.frequencyBits != frequencyBits || last.dryLevelBits != dryLevelBits ||
        last.depth != depth || last.sampleRate != sampleRate) {
        Remember(last, frequency, dryLevel, depth, sampleRate);
    }
    return last.derived;
}

}  // namespace

bool SampleRateFits(int32_t sampleRate) {
    // The oldest tap of the largest block at the largest depth must stay inside the history.
    return sampleRate > 0 &&
           LongestDelayFrames(kMaxDepth, sampleRate) <= kHistoryLength - kMaxSliceFrames;
}

bool AllocateHistory(EffectSettings& settings) {
    for (float*& slot : settings.history) {
        slot = AllocateHistoryWindow();
        if (slot == nullptr) {
            ReleaseHistory(settings);
            return false;
        }
        // Every page now, so that no block meets one for the first time on the audio thread.
        TouchHistoryWindow(slot);
    }
    return true;
}

void ReleaseHistory(EffectSettings& settings) {
    for (float*& slot : settings.history) {
        ReleaseHistoryWindow(slot);
        slot = nullptr;
    }
}

ProcessorState& ProcessorStateOf(EffectSettings& settings) {
    return HistoryProcessorState(settings.history[0]);
}

int ProcessBlock(const StreamBlock& block, EffectSettings& settings) {
    ProcessorState& state = ProcessorStateOf(settings);
    const BlockParameters& p = ReadParameters(settings, state.parameters);
    const int32_t frames = block.frameCount;
    SweepStreams streams{settings.history, block.channels.data(), block.channels.size(), state.lfo};
    const double phase = Sweep(streams, frames, p, settings.lfoPhase);
    settings.lfoPhase = phase;
    // Counts frames modulo 2^32, as the host's 32-bit counter does.
    settings.framesProcessed = static_cast<int32_t>(
        static_cast<uint32_t>(settings.framesProcessed) + static_cast<uint32_t>(frames));
    return 1;
}

}  // namespace vibrato
