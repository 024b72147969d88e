// SPDX-License-Identifier: ISC
// What the processor runs towards for a set of controls: the conversions from a musician's units
// to the sweep's, computed when a control changes, never per block. Whole values convert exactly
// as a stored preset does (abi/ParameterUnits.h), so that at rest the sweep is dsp/'s.
#pragma once

#include <cstdint>

#include "daw/DawProcessor.h"
#include "dsp/Sweep.h"

namespace vibrato::daw {

struct Targets {
    double dryLevel;       // centre tap's share, 1 - mix / 100
    double halfSwing;      // the LFO's half swing in samples, from depth (held within the range)
    int32_t centreFrames;  // centre delay in whole samples, from the depth range: the latency
    double increment;      // LFO phase step per frame
    double framesPerBeat;  // at the tempo tempo sync runs at (the host's, or 120 bpm)
    double periodFrames;   // with sync on: the note value's length in frames
    bool enabled;
    bool synced;  // the LFO follows the transport

    // The sweep's parameters at rest: the targets, or the centre tap alone when bypassed.
    SweepParameters Sweep(bool bypassed) const {
        const double dry = bypassed ? 1.0 : dryLevel;
        return {dry, 1.0 - dry, halfSwing, centreFrames, increment};
    }
};

// Controls clamped into their ranges (NaN gives the default, depth held within the range, the
// note value within the table).
Controls Clamped(const Controls& controls);

// The targets for `controls` at `sampleRate`; with sync on, the rate follows the transport's tempo
// (or 120 beats per minute until a host gives one).
Targets DeriveTargets(const Controls& controls, const Transport& transport, int32_t sampleRate);

// The frame of the song at the transport's position (its beat at `framesPerBeat`, to the nearest
// frame, which drops the last bits in which hosts' positions differ); false when it has none.
bool SongFrame(const Transport& transport, double framesPerBeat, int64_t& frame);

// The LFO phase with sync on at song frame `frame`: its place in the note value's period, whole
// periods since the song's start dropped so that it stays small.
double SyncedPhase(int64_t frame, double periodFrames);

bool SameControls(const Controls& a, const Controls& b);

// The LFO rate in hertz for a rate control: hundredths of a hertz as a preset stores them when
// the control is the float nearest such a value (2.3 arrives as 2.2999999523), else the control
// as it is.
double FrequencyFromRate(float rateHz);

}  // namespace vibrato::daw
