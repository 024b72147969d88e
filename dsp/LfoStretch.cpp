// SPDX-License-Identifier: ISC
#include "dsp/LfoStretch.h"

#include <bit>
#include <limits>

#include "dsp/MixChannel.h"

namespace vibrato {

void WorkOutStretch(LfoStretch& lfo) {
    const double start = lfo.phase;
    const auto increment = std::bit_cast<double>(lfo.incrementBits);
    double cosines[kRunFrames];
    // A run that leaves the carry naming `start` as its beginning and the run's end as its next
    // phase went through the kernel in one uniform run, whose phases are start + i * step exactly
    // (LfoCosine.cpp); the run's own mark first, so that no earlier run's carry can pass for it.
    lfo.carry.runStart = std::numeric_limits<double>::quiet_NaN();
    const double end = LfoCosines(start, increment, kRunFrames, cosines, lfo.carry);
    lfo.uniform = lfo.carry.runStart == start && lfo.carry.nextPhase == end;
    lfo.step = lfo.carry.step;
    TapsFromCosines(cosines, std::bit_cast<double>(lfo.halfSwingBits), kRunFrames, lfo.taps);
    lfo.startPhase = start;
    lfo.endPhase = end;
    lfo.position = 0;
    lfo.frames = kRunFrames;
}

double StretchPhase(const LfoStretch& lfo, int32_t position) {
    // One addition per frame, as the phases are defined: only for a stretch whose run went through
    // the kernel in pieces (a stream's first, or one across a binade's end).
    const auto increment = std::bit_cast<double>(lfo.incrementBits);
    double phase = lfo.startPhase;
    for (int32_t i = 0; i < position; ++i) phase = phase + increment;
    return phase;
}

}  // namespace vibrato
