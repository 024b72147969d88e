// SPDX-License-Identifier: ISC
#include "lv2/Transport.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>

namespace vibrato_lv2 {

namespace {
// A number atom of any of the four kinds hosts use, or false.
bool Number(const TransportUrids& u, const LV2_Atom* atom, double& value) {
    // A property that the position lacks arrives here as null and so counts as unstated.
    if (atom == nullptr) return false;
    if (atom->type == u.atomFloat) {
        value = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    } else if (atom->type == u.atomDouble) {
        value = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    } else if (atom->type == u.atomInt) {
        value = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    } else if (atom->type == u.atomLong) {
        value = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    } else {
        return false;
    }
    // An infinity or NaN is refused after `value` has been written, so callers use it only on
    // true.
    return std::isfinite(value);
}
}  // namespace

bool MapTransportUrids(const LV2_URID_Map* map, TransportUrids& u) {
    if (map == nullptr) return false;
    const auto m = [map](const char* uri) { return map->map(map->handle, uri); };
    // The order is that of the fields in TransportUrids; a URI out of place would make one
    // property read as another.
    u = {m(LV2_ATOM__Sequence), m(LV2_ATOM__Object),         m(LV2_ATOM__Blank),
         m(LV2_ATOM__Float),    m(LV2_ATOM__Double),         m(LV2_ATOM__Int),
         m(LV2_ATOM__Long),     m(LV2_TIME__Position),       m(LV2_TIME__beat),
         m(LV2_TIME__bar),      m(LV2_TIME__barBeat),        m(LV2_TIME__beatsPerBar),
         m(LV2_TIME__beatUnit), m(LV2_TIME__beatsPerMinute), m(LV2_TIME__speed),
         m(LV2_TIME__frame)};
    return true;
}

// Gathers the properties first and converts them afterwards, since they may come in any order and
// the beat unit scales both tempo and position.
void TransportReader::ReadPosition(const TransportUrids& u, const LV2_Atom_Object* object) {
    const LV2_Atom* beat = nullptr;
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* barBeat = nullptr;
    const LV2_Atom* beatsPerBar = nullptr;
    const LV2_Atom* beatUnit = nullptr;
    const LV2_Atom* bpm = nullptr;
    const LV2_Atom* speed = nullptr;
    const LV2_Atom* frame = nullptr;
    LV2_ATOM_OBJECT_FOREACH(object, property) {
        const LV2_URID key = property->key;
        if (key == u.timeBeat) beat = &property->value;
        if (key == u.timeBar) bar = &property->value;
        if (key == u.timeBarBeat) barBeat = &property->value;
        if (key == u.timeBeatsPerBar) beatsPerBar = &property->value;
        if (key == u.timeBeatUnit) beatUnit = &property->value;
        if (key == u.timeBeatsPerMinute) bpm = &property->value;
        if (key == u.timeSpeed) speed = &property->value;
        if (key == u.timeFrame) frame = &property->value;
    }
    double value = 0.0;
    // A tempo of zero or below keeps the last one, while a speed may be zero (stopped) or negative
    // (backwards).
    if (Number(u, bpm, value) && value > 0.0) beatsPerMinute_ = value;
    if (Number(u, speed, value)) speed_ = value;
    // The song position and tempo in beats of the time signature's unit, then in quarter notes.
    if (Number(u, beatUnit, value) && value > 0.0) beatUnit_ = value;
    const double unit = beatUnit_;
    double beats = 0.0;
    bool positioned = Number(u, beat, beats);
    double barNumber = 0.0, inBar = 0.0, perBar = 0.0;
    // Without a usable beat, the position comes from bar and beat in bar: bar 2 of 4 beats plus
    // 1.5 gives 9.5.
    if (!positioned && Number(u, bar, barNumber) && Number(u, barBeat, inBar) &&
        Number(u, beatsPerBar, perBar)) {
        beats = barNumber * perBar + inBar;
        positioned = true;
    }
    // In 6/8 the unit is 8, so 6 beats become 3 quarter notes; with no position stated, the last
    // one stands.
    if (positioned) transport_.beat = beats * 4.0 / unit;
    // Computed from the kept tempo and unit, so a position that states only one of them still
    // combines with the other.
    transport_.beatsPerMinute = beatsPerMinute_ * 4.0 / unit;
    transport_.valid = true;
    transport_.playing = speed_ != 0.0;
    // A position without a frame says nothing of the frames: the processor goes by its beats.
    transport_.frameValid = Number(u, frame, frame_) && std::fabs(frame_) < 0x1p53;
    // Below 2^53 a double holds every whole number exactly, and the rounding fits 64 bits.
    if (transport_.frameValid) transport_.frame = std::llround(frame_);
}

void TransportReader::Advance(uint32_t frames, double sampleRate) {
    if (!transport_.valid || !transport_.playing) return;
    // At speed 1 and 120 quarter notes a minute, 48000 frames at 48 kHz add 2.
    transport_.beat +=
        static_cast<double>(frames) * speed_ * transport_.beatsPerMinute / 60.0 / sampleRate;
    if (transport_.frameValid) {
        // Summed unrounded, so that at half speed runs of 3 frames add 1.5 each without drift.
        frame_ += static_cast<double>(frames) * speed_;
        // Once false, this stays so until a new position states a frame, as the block is then
        // skipped.
        transport_.frameValid = std::fabs(frame_) < 0x1p53;
        transport_.frame = std::llround(frame_);
    }
}

}  // namespace vibrato_lv2
