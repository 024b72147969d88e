// SPDX-License-Identifier: ISC
// The host's transport as LV2 gives it: time:Position objects in the plug-in's atom input, read
// into the DAW processor's Transport. Between positions (hosts send one when the transport
// changes, not every cycle) the song position moves on with the frames played at the tempo.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "daw/DawProcessor.h"

namespace vibrato_lv2 {

// The URIDs a position carries, mapped once at instantiation through the host's urid:map.
struct TransportUrids {
    LV2_URID atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong;
    LV2_URID timePosition, timeBeat, timeBar, timeBarBeat, timeBeatsPerBar, timeBeatUnit,
        timeBeatsPerMinute, timeSpeed, timeFrame;
};

// False when the host gave no map: then the plug-in reads no transport (sync runs at 120 bpm).
bool MapTransportUrids(const LV2_URID_Map* map, TransportUrids& urids);

class TransportReader {
  public:
    // Takes what the position object `body` (an atom:Object of type time:Position) states: any of
    // tempo, speed and position, the rest as before.
    void ReadPosition(const TransportUrids& urids, const LV2_Atom_Object* object);
    // Moves the song position on by `frames` at the tempo and speed.
    void Advance(uint32_t frames, double sampleRate);
    const vibrato::daw::Transport& Current() const { return transport_; }

  private:
    vibrato::daw::Transport transport_;
    double speed_ = 0.0;
    double beatsPerMinute_ = 120.0;  // in beats of beatUnit_
    double beatUnit_ = 4.0;
    double frame_ = 0.0;  // time:frame, moved on with the frames played at the speed
};

}  // namespace vibrato_lv2
