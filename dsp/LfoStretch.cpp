// SPDX-License-Identifier: ISC
#include "dsp/LfoStretch.h"

#include <bit>

#include "dsp/MixChannel.h"

namespace vibrato {

void WorkOutStretch(LfoStretch& lfo) {
    const double start = lfo.phase;
    const auto increment = std::bit_cast<double>(lfo.incrementBits);
    double cosines[kRunFrames];
    const double end = LfoCosines(start, increment, kRunFrames, cosines, lfo.carry);
    lfo.uniform = UniformPhases(start, increment, kRunFrames, lfo.step);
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
