// SPDX-License-Identifier: ISC
// The host's transport as DPF gives it (bar, beat and tick, which DPF fills from VST3's and
// CLAP's quarter-note positions and from JACK's bar-beat-tick) turned into the song position in
// quarter notes that tempo sync follows.
#pragma once

#include "DistrhoPlugin.hpp"
#include "daw/DawProcessor.h"

namespace vibrato::formats {

// Bars and beats count from 1, ticks from 0; beats are of the time signature's beat type, so
// 6/8 counts eighths and a beat of it is half a quarter note. `songFrames`: the frame DPF gives
// counts the song's frames (VST3's project time, JACK's frame), not CLAP's steady time, which
// runs on through loops and is 0 where the host has none.
inline daw::Transport TransportFrom(const DISTRHO_NAMESPACE::TimePosition& position,
                                    bool songFrames) {
    daw::Transport transport;
    transport.playing = position.playing;
    const auto& bbt = position.bbt;
    if (!bbt.valid || bbt.beatType <= 0.0f || bbt.ticksPerBeat <= 0.0) {
        return transport;
    }
    const double beats = static_cast<double>(bbt.bar - 1) * bbt.beatsPerBar + (bbt.beat - 1) +
                         bbt.tick / bbt.ticksPerBeat;
    transport.valid = true;
    transport.beat = beats * 4.0 / bbt.beatType;
    transport.beatsPerMinute = bbt.beatsPerMinute;
    transport.frameValid = songFrames;
    transport.frame = static_cast<int64_t>(position.frame);
    return transport;
}

}  // namespace vibrato::formats
