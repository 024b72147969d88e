// SPDX-License-Identifier: ISC
#include "dsp/Sweep.h"

#include <algorithm>
#include <cmath>

#include "dsp/History.h"
#include "dsp/MixChannel.h"

namespace vibrato {

namespace {

static_assert(kRunFrames <= kCosineRunFrames, "a run's cosines come from one cosine run");
static_assert(kSweepGlideFrames <= kRunFrames, "a glide's taps fit one run's tables");

// Appends every channel's input to its history before any output overwrites the buffers (a host
// may hand the same buffer to two channels). Returns the history index at which the block's
// first input sample now lies.
[[gnu::always_inline]] inline int32_t AppendInput(SweepStreams& s, int32_t frames) {
    AppendToHistories(s.windows, s.channels, s.channelCount, frames);
    // Every window of a stream has the same length; a block without channels reads none.
    return s.channelCount == 0 ? 0 : HistoryWindowLength(s.windows[0]) - frames;
}

// Mixes `take` frames of the block from its frame `done` on, with the taps of the LFO's stretch
// from its position on. A sample depends only on the history and its frame's taps, so writing a
// take channel by channel gives the same samples as frame by frame.
[[gnu::always_inline]] inline void MixTake(SweepStreams& s, int32_t keep, int32_t done,
                                           int32_t take, const SweepParameters& p) {
    const ChannelRun where{s.windows, s.channels,    s.channelCount, keep + done - p.centreFrames,
                           done,      s.lfo.position};
    MixChannels(where, s.lfo.taps, take, p.dryLevel, p.wet);
}

// The takes of a block that runs past the end of the LFO's stretch: each up to a stretch's end,
// the next stretch worked out where one ends. Returns the phase after the block.
[[gnu::noinline]] double TakesAcrossStretches(SweepStreams& s, int32_t keep, int32_t frames,
                                              const SweepParameters& p) {
    LfoStretch& lfo = s.lfo;
    double phase = lfo.phase;
    int32_t done = 0;
    do {
        const int32_t take = FramesToTake(lfo, frames - done);
        MixTake(s, keep, done, take, p);
        phase = Advance(lfo, take);
        done += take;
    } while (done < frames);
    return phase;
}

// The mix of a block (frames >= 1) whose input is in the histories from index `keep` on. The
// frames come from the stream's LFO stretch; one cosine per frame serves every channel. A block
// within the stretch, what a host's short blocks meet, is one take.
[[gnu::always_inline]] inline double SweepTakes(SweepStreams& s, int32_t keep, int32_t frames,
                                                const SweepParameters& p, double phase) {
    LfoStretch& lfo = s.lfo;
    ContinueOrRestart(lfo, phase, p.increment, p.halfSwing);
    if (lfo.position == lfo.frames) WorkOutStretch(lfo);
    if (frames > lfo.frames - lfo.position) return TakesAcrossStretches(s, keep, frames, p);
    MixTake(s, keep, 0, frames, p);
    return Advance(lfo, frames);
}

}  // namespace

double Sweep(SweepStreams& s, int32_t frames, const SweepParameters& p, double phase) {
    const int32_t keep = AppendInput(s, frames);
    if (frames <= 0) return phase;
    return SweepTakes(s, keep, frames, p, phase);
}

double SweepPlain(SweepStreams& s, int32_t frames, const SweepParameters& p, double phase,
                  PlainAppends& appends) {
    const PlainAppends plain = appends;
    AppendPlainToHistories(s.windows, s.channels, s.channelCount, frames, plain);
    TakePlainAppends(appends, frames);
    return SweepTakes(s, plain.length - frames, frames, p, phase);
}

double SweepGliding(SweepStreams& s, int32_t frames, const SweepParameters& p,
                    const SweepGlide& glide, double phase) {
    const int32_t keep = AppendInput(s, frames);
    if (frames <= 0) return phase;
    const double* dryLevel = glide.dryLevel;
    const double* halfSwing = glide.halfSwing;
    double cosines[kRunFrames];
    if (glide.increment == nullptr) {
        phase = LfoCosines(phase, p.increment, frames, cosines, s.lfo.carry);
    } else {
        // A changing step: the phases one addition per frame, as LfoCosines sums them, each
        // cosine the C library's (which the fast ones equal wherever they are used).
        for (int32_t j = 0; j < frames; ++j) {
            cosines[j] = std::cos(phase);
            phase += glide.increment[j];
        }
    }
    // The same operations as TapsFromCosines and MixOne, frame by frame, with the frame's own
    // swing and weights.
    int32_t tapOffset[kRunFrames];
    double frac[kRunFrames];
    for (int32_t j = 0; j < frames; ++j) {
        const double w = cosines[j] * halfSwing[j];
        const double floored = std::floor(w);
        const auto index = static_cast<int32_t>(floored);
        frac[j] = w - index;
        tapOffset[j] = j + index - 3;
    }
    for (size_t k = 0; k < s.channelCount; ++k) {
        const float* centre = s.windows[k] + keep - p.centreFrames;
        float* out = s.channels[k];
        for (int32_t j = 0; j < frames; ++j) {
            out[j] =
                MixOne(centre + tapOffset[j], centre[j], frac[j], dryLevel[j], 1.0 - dryLevel[j]);
        }
    }
    return phase;
}

}  // namespace vibrato
