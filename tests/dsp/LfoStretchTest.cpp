// SPDX-License-Identifier: ISC
// The LFO stretch that Sweep takes its taps from: blocks that leave it behind (a glide between
// them, a stream taken back to an earlier phase) get the taps of their own phase, never the ones
// the stretch had ready for another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dsp/History.h"
#include "dsp/LfoStretch.h"
#include "dsp/Sweep.h"
#include "dsp/Vibrato.h"
#include "tests/dsp/Signals.h"

namespace {

using Channels = std::vector<std::vector<float>>;

constexpr int kChannels = 2;
constexpr int32_t kFrames = 19968;  // 312 blocks of 64
const vibrato::SweepParameters kRest{0.3, 0.7, 100.25, 102, 10.0 * vibrato::kTwoPi / 44100.0};

// One stream: histories, its LFO stretch and its phase.
class Stream {
  public:
    Stream() {
        for (float*& window : windows_) window = vibrato::AllocateHistoryWindow();
    }
    ~Stream() {
        for (float* window : windows_) vibrato::ReleaseHistoryWindow(window);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Frames [first, first + frames) of `samples` in place; `gliding` runs them through
    // SweepGliding with every value the rest's, which must give Sweep's samples.
    void Run(Channels& samples, int32_t first, int32_t frames, bool gliding) {
        float* channels[kChannels] = {samples[0].data() + first, samples[1].data() + first};
        vibrato::SweepStreams streams{windows_, channels, kChannels, lfo_};
        if (!gliding) {
            phase_ = vibrato::Sweep(streams, frames, kRest, phase_);
            return;
        }
        const std::vector<double> dry(vibrato::kSweepGlideFrames, kRest.dryLevel);
        const std::vector<double> halfSwing(vibrato::kSweepGlideFrames, kRest.halfSwing);
        const vibrato::SweepGlide glide{dry.data(), halfSwing.data(), nullptr};
        phase_ = vibrato::SweepGliding(streams, frames, kRest, glide, phase_);
    }
    double phase() const { return phase_; }
    void set_phase(double phase) { phase_ = phase; }

  private:
    float* windows_[kChannels] = {};
    vibrato::LfoStretch lfo_{};
    double phase_ = 0.0;
};

Channels SweptInOneGo(const Channels& input, double& phase) {
    Channels output = input;
    Stream stream;
    for (int32_t first = 0; first < kFrames; first += vibrato::kMaxSliceFrames)
        stream.Run(output, first, std::min(vibrato::kMaxSliceFrames, kFrames - first), false);
    phase = stream.phase();
    return output;
}

struct GlideRow {
    const char* name;
    int32_t block;       // frames of each block through Sweep
    int32_t glideBlock;  // frames of each block through SweepGliding, after every `every` blocks
    int every;
};

TEST(LfoStretch, BlocksBetweenGlidesTakeTheTapsOfTheirOwnPhase) {
    const GlideRow rows[] = {
        {"64-frame blocks, a 64-frame glide after every other", 64, 64, 2},
        {"100-frame blocks across stretch ends, a 37-frame glide after every third", 100, 37, 3},
        {"single frames, a 5-frame glide after every seventh", 1, 5, 7},
        {"4096-frame blocks, a 256-frame glide after each", 4096, 256, 1},
        {"255-frame blocks, a 1-frame glide after each", 255, 1, 1},
    };
    const Channels input = testsignals::MakeInput(kChannels, kFrames, 7);
    double expectedPhase = 0.0;
    const Channels expected = SweptInOneGo(input, expectedPhase);
    for (const GlideRow& row : rows) {
        SCOPED_TRACE(row.name);
        Channels output = input;
        Stream stream;
        int count = 0;
        for (int32_t first = 0; first < kFrames;) {
            const bool gliding = ++count % (row.every + 1) == 0;
            const int32_t frames = std::min(gliding ? row.glideBlock : row.block, kFrames - first);
            stream.Run(output, first, frames, gliding);
            first += frames;
        }
        for (int k = 0; k < kChannels; ++k) {
            EXPECT_TRUE(testsignals::SameBits(output[k].data(), expected[k].data(), kFrames))
                << "channel " << k;
        }
        EXPECT_TRUE(testsignals::SameBits(stream.phase(), expectedPhase));
    }
}

// A stream taken back to the phase it had some blocks ago (as a host may rewrite the record's
// phase) runs on from there as a stream would that starts at that phase with the same history.
TEST(LfoStretch, PhaseTakenBackRestartsTheStretch) {
    const Channels input = testsignals::MakeInput(kChannels, kFrames, 11);
    Channels rewound = input;
    Channels fresh = input;
    Stream stream;
    Stream other;
    double rewindTo = 0.0;
    constexpr int32_t kBlock = 64;
    static_assert(kFrames % kBlock == 0);
    for (int32_t first = 0, block = 0; first < kFrames; first += kBlock, ++block) {
        if (block == 10) rewindTo = stream.phase();
        if (block == 150) {
            stream.set_phase(rewindTo);
            other.set_phase(rewindTo);
        }
        stream.Run(rewound, first, kBlock, false);
        // The other stream glides once early on, which gives the same samples but starts its
        // stretch anew there: when the phase goes back, its stretch stands elsewhere.
        other.Run(fresh, first, 37, block == 5);
        other.Run(fresh, first + 37, kBlock - 37, false);
    }
    for (int k = 0; k < kChannels; ++k)
        EXPECT_TRUE(testsignals::SameBits(rewound[k].data(), fresh[k].data(), kFrames));
}

struct PhaseRow {
    const char* name;
    double phase;
    double increment;
    bool uniform;
};

// Where UniformPhases says a run's phases are uniform steps, they are the summed ones, each of
// them; it says so for runs inside one binade and the kernel's range, and not otherwise.
TEST(LfoStretch, UniformPhasesAreTheSummedOnes) {
    const double tenHz = 10.0 * vibrato::kTwoPi / 44100.0;
    const PhaseRow rows[] = {
        {"a stream's start", 0.0, tenHz, false},
        {"inside [1, 2)", 1.0, tenHz, true},
        {"across 8", 7.99, tenHz, false},
        {"0.1 Hz at 8 kHz", 1000.3, 0.1 * vibrato::kTwoPi / 8000.0, true},
        {"10 Hz at 384 kHz, far out", 5.0e7, 10.0 * vibrato::kTwoPi / 384000.0, true},
        {"past the kernel's range", 7.0e7, tenHz, false},
        {"no increment", 3.5, 0.0, true},
    };
    for (const PhaseRow& row : rows) {
        SCOPED_TRACE(row.name);
        double step = -1.0;
        const bool uniform =
            vibrato::UniformPhases(row.phase, row.increment, vibrato::kRunFrames, step);
        EXPECT_EQ(row.uniform, uniform);
        if (!uniform) continue;
        double summed = row.phase;
        for (int32_t j = 0; j <= vibrato::kRunFrames; ++j) {
            ASSERT_TRUE(testsignals::SameBits(summed, row.phase + static_cast<double>(j) * step))
                << "frame " << j;
            summed = summed + row.increment;
        }
    }
}

}  // namespace
