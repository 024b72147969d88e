// SPDX-License-Identifier: ISC
// The vibrato's sweep over a block whose parameters are already derived: the history update, one
// LFO cosine per frame, and the 4-point cubic read mixed with the centre tap, for every channel.
// ProcessBlock runs it with what it derives from the record; the DAW processor runs it with its
// own parameters and, while a control glides, with one dry level and one swing per frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/LfoStretch.h"

namespace vibrato {

struct PlainAppends;

// What one stretch of frames runs with.
struct SweepParameters {
    double dryLevel;       // weight of the centre tap, 0..1
    double wet;            // weight of the swept tap: 1 - dryLevel
    double halfSwing;      // how far the LFO moves the tap either side of the centre, in samples
    int32_t centreFrames;  // centre delay in whole samples; halfSwing < centreFrames + 1
    double increment;      // phase step per frame, radians
};

// The channels of one block and the stream state they run on. windows[k] is channel k's history
// (History.h), replaced by the sweep as the history moves; channels[k] holds the block's input and
// receives its output, in place; `lfo` is the stream's LFO stretch (LfoStretch.h).
struct SweepStreams {
    float** windows;
    float* const* channels;
    size_t channelCount;
    LfoStretch& lfo;
};

// Runs `frames` frames (0 <= frames <= kHistoryMaxAppend) with constant parameters from LFO phase
// `phase`; returns the phase after them (one addition of the increment per frame).
double Sweep(SweepStreams& streams, int32_t frames, const SweepParameters& p, double phase);

// Sweep for a block that the windows' plain appends cover (0 < frames <= appends.framesLeft,
// History.h), which it takes off appends.framesLeft: the same samples, without the appends'
// decisions.
double SweepPlain(SweepStreams& streams, int32_t frames, const SweepParameters& p, double phase,
                  PlainAppends& appends);

// The longest stretch SweepGliding takes.
inline constexpr int32_t kSweepGlideFrames = 256;

// Per-frame values of a stretch whose controls glide, each kSweepGlideFrames long at most.
struct SweepGlide {
    const double* dryLevel;   // frame j's dry level (its wet share 1 - dryLevel[j])
    const double* halfSwing;  // frame j's half swing, below p.centreFrames + 1
    const double* increment;  // the phase step after frame j; null: p.increment throughout
};

// The same as Sweep with frame j's values from `glide` in place of p's (frames <=
// kSweepGlideFrames).
// With every value equal to p's, the samples are Sweep's bit for bit.
double SweepGliding(SweepStreams& streams, int32_t frames, const SweepParameters& p,
                    const SweepGlide& glide, double phase);

}  // namespace vibrato
