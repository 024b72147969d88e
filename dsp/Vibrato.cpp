#include "dsp/Vibrato.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <type_traits>

#include "abi/ParameterTable.h"
#include "dsp/LfoCosine.h"
#include "dsp/MixChannel.h"

namespace vibrato {

namespace {

// Per-block constants derived from the record's parameters.
struct BlockParameters {
    double dryLevel;
    double wet;
    double amplitude;   // LFO swing in samples on either side of the centre
    int32_t halfDepth;  // centre delay in whole samples
    double increment;   // phase step per frame, radians
};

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
    return {dryLevel, 1.0 - dryLevel, geometry.amplitude, geometry.halfDepth,
            frequency * kTwoPi / static_cast<double>(sampleRate)};
}

// The last block's parameters as read and what was derived from them, kept in the owner's bytes
// of channel 0's history: a block that reads the same values (most do) takes the derived ones as
// they are, for a few compares. The bytes are zero when the stream opens, which no block matches
// (its sample rate is positive).
struct DerivedParameters {
    uint64_t frequencyBits;
    uint64_t dryLevelBits;
    int32_t depth;
    int32_t sampleRate;
    BlockParameters derived;
};

// All that the processor keeps in those bytes: the parameters, and what the LFO's last run of
// cosines leaves for the next (zero, like the rest, for a fresh stream).
struct OwnerState {
    DerivedParameters parameters;
    CosineCarry cosines;
};
static_assert(sizeof(OwnerState) <= kHistoryOwnerBytes);
static_assert(std::is_trivially_copyable_v<OwnerState>);

OwnerState& StateOf(EffectSettings& settings) {
    return *static_cast<OwnerState*>(HistoryOwnerBytes(settings.history[0]));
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
const BlockParameters& ReadParameters(EffectSettings& settings) {
    const double frequency =
        std::atomic_ref<double>(settings.frequency).load(std::memory_order_relaxed);
    const double dryLevel =
        std::atomic_ref<double>(settings.dryLevel).load(std::memory_order_relaxed);
    const int32_t depth = std::atomic_ref<int32_t>(settings.depth).load(std::memory_order_relaxed);
    const int32_t sampleRate = settings.sampleRate;
    // Compared bit for bit, so that a NaN read again counts as the same value.
    const auto frequencyBits = std::bit_cast<uint64_t>(frequency);
    const auto dryLevelBits = std::bit_cast<uint64_t>(dryLevel);
    DerivedParameters& last = StateOf(settings).parameters;
    if (last.frequencyBits != frequencyBits || last.dryLevelBits != dryLevelBits ||
        last.depth != depth || last.sampleRate != sampleRate) {
        Remember(last, frequency, dryLevel, depth, sampleRate);
    }
    return last.derived;
}

static_assert(kChunkFrames <= kCosineRunFrames, "a chunk's cosines come from one run");

// Fills `taps` for `frames` frames from `phase` and returns the phase after them: one cosine and
// one addition per frame.
double ComputeLfoTaps(double phase, const BlockParameters& p, int32_t frames, LfoTaps& taps,
                      CosineCarry& carry) {
    double cosines[kChunkFrames];
    phase = LfoCosines(phase, p.increment, frames, cosines, carry);
    TapsFromCosines(cosines, p.amplitude, frames, taps);
    return phase;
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
    const BlockParameters& p = ReadParameters(settings);
    const int32_t frames = block.frameCount;
    const size_t channelCount = block.channels.size();
    float* const* channels = block.channels.data();
    const int32_t keep = kHistoryLength - frames;

    // All input goes into the history before any output overwrites the buffers (a host may hand
    // the same buffer to two channels).
    for (size_t k = 0; k < channelCount; ++k) {
        settings.history[k] = AppendToHistory(settings.history[k], channels[k], frames);
    }

    // One cosine per frame serves every channel: the taps of a run of frames come first, then each
    // channel is mixed over the run. A sample depends only on the history and its frame's taps,
    // so writing the run channel by channel gives the same samples as frame by frame.
    double phase = settings.lfoPhase;
    CosineCarry& carry = StateOf(settings).cosines;
    LfoTaps taps;
    const auto mixRun = [&](int32_t first, int32_t run) {
        phase = ComputeLfoTaps(phase, p, run, taps, carry);
        const ChannelRun where{settings.history, channels, channelCount, keep + first - p.halfDepth,
                               first};
        MixChannels(where, taps, run, p.dryLevel, p.wet);
    };
    // A block of one run at most, as hosts usually send, goes without the loop over runs, whose
    // bookkeeping such a block would pay on every call.
    if (frames <= kChunkFrames) {
        if (frames > 0) mixRun(0, frames);
    } else {
        for (int32_t first = 0; first < frames; first += kChunkFrames) {
            mixRun(first, std::min(kChunkFrames, frames - first));
        }
    }
    settings.lfoPhase = phase;
    // Counts frames modulo 2^32, as the host's 32-bit counter does.
    settings.framesProcessed = static_cast<int32_t>(
        static_cast<uint32_t>(settings.framesProcessed) + static_cast<uint32_t>(frames));
    return 1;
}

}  // namespace vibrato
