// SPDX-License-Identifier: ISC
// What the stream processor (ProcessBlock) keeps between the blocks of a stream besides the
// history, phase and frame count of the record: the parameters it last derived, and what the
// LFO's last run of cosines leaves for the next. Neither is a fact of its own: each follows from
// the record's parameters and phase, so a stale or zero state costs a block its shortcut, never a
// sample.
//
// The record (EffectSettings) has a layout that hosts rely on and no field for this, so the state
// lives in front of channel 0's history, in the buffer that OpenStream allocates (History.h):
// ProcessorStateOf(record) finds it. It is zero when the stream opens. The DAW processor keeps
// its own state and does not use this one.
#pragma once

#include <cstdint>
#include <type_traits>

#include "dsp/LfoStretch.h"
#include "dsp/Sweep.h"

namespace vibrato {

// The last block's parameters as read from the record, and what was derived from them: a block
// that reads the same values (most do) takes the derived ones as they are, for a few compares.
// Zero matches no block (the sample rate of an open stream is positive).
struct DerivedParameters {
    uint64_t frequencyBits;  // compared bit for bit, so that a NaN read again counts as the same
    uint64_t dryLevelBits;
    int32_t depth;
    int32_t sampleRate;
    SweepParameters derived;
};

struct ProcessorState {
    DerivedParameters parameters;
    LfoStretch lfo;
};
static_assert(std::is_trivially_copyable_v<ProcessorState>);

}  // namespace vibrato
