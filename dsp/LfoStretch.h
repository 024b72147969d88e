// SPDX-License-Identifier: ISC
// The LFO's taps worked out a stretch of kRunFrames frames at a time and handed to the blocks that
// follow. A host's short blocks then share one cosine run and one pass of the taps between them,
// and a block pays per frame what a long one pays: the start of a cosine run and the taps' set-up
// come once per stretch, wherever the blocks begin and end.
//
// A stretch holds only what follows from the phase, increment and half swing it was worked out
// for: a block that brings another phase (a glide ran in between, the stream started again, a
// zero state), increment or half swing starts a stretch of its own from its phase. A stale or zero
// one therefore costs a block a stretch, never a sample.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/LfoCosine.h"
#include "dsp/LfoTaps.h"

namespace vibrato {

struct LfoStretch {
    CosineCarry carry;  // the stream's cosine runs (LfoCosine.h)
    // What the stretch was worked out for, compared bit for bit.
    uint64_t incrementBits;
    uint64_t halfSwingBits;
    double phase;       // the phase of frame `position`, the next one a block takes
    int32_t position;   // 0 .. frames
    int32_t frames;     // frames worked out; 0 before the first stretch
    double startPhase;  // the phase of frame 0
    double step;        // frame i's phase is startPhase + i * step, where `uniform`
    bool uniform;
    double endPhase;  // the phase after the last frame
    LfoTaps taps;     // frame i's taps, the offsets counted from frame 0
};

// Works out the stretch from lfo.phase: kRunFrames frames from position 0.
void WorkOutStretch(LfoStretch& lfo);

// The phase of frame `position` of the stretch (0 <= position <= lfo.frames).
double StretchPhase(const LfoStretch& lfo, int32_t position);

// Makes `lfo` serve a block that starts at `phase` with `increment` and `halfSwing`: as it is when
// it continues there, else with no frames left, so that the next take works one out from `phase`.
inline void ContinueOrRestart(LfoStretch& lfo, double phase, double increment, double halfSwing) {
    const auto incrementBits = std::bit_cast<uint64_t>(increment);
    const auto halfSwingBits = std::bit_cast<uint64_t>(halfSwing);
    if (std::bit_cast<uint64_t>(phase) == std::bit_cast<uint64_t>(lfo.phase) &&
        incrementBits == lfo.incrementBits && halfSwingBits == lfo.halfSwingBits) {
        return;
    }
    lfo.incrementBits = incrementBits;
    lfo.halfSwingBits = halfSwingBits;
    lfo.phase = phase;
    lfo.position = 0;
    lfo.frames = 0;
}

// How many frames, at most `wanted` (>= 1), a block takes now from lfo.position: after working out
// the next stretch when the current one has none left.
inline int32_t FramesToTake(LfoStretch& lfo, int32_t wanted) {
    if (lfo.position == lfo.frames) WorkOutStretch(lfo);
    const int32_t left = lfo.frames - lfo.position;
    return wanted < left ? wanted : left;
}

// After a block took `taken` frames from lfo.position: moves on, and returns the phase of the next
// frame.
inline double Advance(LfoStretch& lfo, int32_t taken) {
    lfo.position += taken;
    lfo.phase = lfo.position == lfo.frames ? lfo.endPhase
                : lfo.uniform ? lfo.startPhase + static_cast<double>(lfo.position) * lfo.step
                              : StretchPhase(lfo, lfo.position);
    return lfo.phase;
}

}  // namespace vibrato
