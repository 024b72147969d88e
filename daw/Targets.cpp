// SPDX-License-Identifier: ISC
#include "daw/Targets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "abi/DelayGeometry.h"
#include "abi/ParameterUnits.h"
#include "daw/ControlInfo.h"
#include "dsp/Vibrato.h"

namespace vibrato::daw {

namespace {

// NaN has to be caught before the clamp: it compares false with both bounds, so std::clamp would
// hand it back. Infinities land on the nearer end.
float Within(float value, ControlId id) {
    const ControlInfo& info = Info(id);
    if (std::isnan(value)) return info.defaultValue;
    return std::clamp(value, info.minimum, info.maximum);
}

// The same arithmetic as the processor's, from a depth value that need not be whole.
DepthGeometry GeometryOfDepth(float depth, int32_t sampleRate) {
    return GeometryFromMs(ExponentialScale(static_cast<double>(depth), kDepth.min, kDepth.max),
                          sampleRate);
}

// Indexes the table unchecked, so `c` must have come through Clamped.
double NoteQuarters(const Controls& c) {
    return kNoteValues[c.noteValue].quarterNotes;
}

}  // namespace

Controls Clamped(const Controls& controls) {
    Controls c = controls;
    c.rateHz = Within(c.rateHz, ControlId::kRate);
    c.mix = Within(c.mix, ControlId::kMix);
    c.depthRange = Within(c.depthRange, ControlId::kDepthRange);
    // Uses the range already clamped above, so the order matters: depth 80 with a range of 50
    // gives 50, and the swing is derived from no larger a depth than the centre delay is.
    c.depth = std::min(Within(c.depth, ControlId::kDepth), c.depthRange);
    c.noteValue = std::clamp(c.noteValue, 0, kNoteValueCount - 1);
    return c;
}

double FrequencyFromRate(float rateHz) {
    const double stored = static_cast<double>(rateHz) * kRate.storedPerUnit;
    const double whole = std::nearbyint(stored);
    // 2.3f scales to about 229.9999952, within 1e-3 of 230, and takes the stored path; 2.345
    // scales to about 234.5 and stays as it is. The cast needs a rate that is not negative, which
    // Clamped ensures for DeriveTargets.
    return std::fabs(stored - whole) <= 1e-3 ? FrequencyFromStored(static_cast<uint32_t>(whole))
                                             : static_cast<double>(rateHz);
}

Targets DeriveTargets(const Controls& controls, const Transport& transport, int32_t sampleRate) {
    const Controls c = Clamped(controls);
    Targets t{};
    // As DryLevelFromStored, for a wet share that need not be whole.
    t.dryLevel = (kMix.max - static_cast<double>(c.mix)) / kMix.max;
    t.halfSwing = GeometryOfDepth(c.depth, sampleRate).halfSwing;
    t.centreFrames = GeometryOfDepth(c.depthRange, sampleRate).centreFrames;
    double frequency = FrequencyFromRate(c.rateHz);
    // Zero, negative, NaN or infinite tempos also fall back to 120, which keeps the divisions
    // below finite.
    const double bpm =
        transport.valid && transport.beatsPerMinute > 0.0 && std::isfinite(transport.beatsPerMinute)
            ? transport.beatsPerMinute
            : 120.0;
    t.framesPerBeat = 60.0 * static_cast<double>(sampleRate) / bpm;
    t.periodFrames = NoteQuarters(c) * t.framesPerBeat;
    // Agrees with periodFrames: at 120 bpm and 48 kHz, a note of half a quarter gives 4 Hz and
    // 12000 frames, so the increments over one period add up to one turn.
    if (c.sync) frequency = bpm / 60.0 / NoteQuarters(c);
    t.increment = frequency * kTwoPi / static_cast<double>(sampleRate);
    t.enabled = c.enabled;
    t.synced = c.sync;
    return t;
}

// On false, `frame` is left untouched. The negated comparison also turns away a NaN or infinite
// beat, which llround could not convert.
bool SongFrame(const Transport& transport, double framesPerBeat, int64_t& frame) {
    const double frames = transport.beat * framesPerBeat;
    // Beyond 2^53 frames (about six thousand years at 48 kHz) a double holds no whole frame.
    if (!transport.valid || !transport.playing || !(std::fabs(frames) < 0x1p53)) return false;
    frame = std::llround(frames);
    return true;
}

double SyncedPhase(int64_t frame, double periodFrames) {
    double periods = std::fmod(static_cast<double>(frame), periodFrames) / periodFrames;
    // fmod keeps the sign of the frame, so positions before the song's start come out negative:
    // frame -6000 in a period of 24000 gives -0.25, which becomes 0.75.
    if (periods < 0.0) periods += 1.0;
    return periods * kTwoPi;
}

// Compares field by field because padding bytes in the struct may differ between equal controls.
bool SameControls(const Controls& a, const Controls& b) {
    // Bit for bit, so that a NaN sent again counts as no change.
    return std::memcmp(&a.rateHz, &b.rateHz, sizeof(float)) == 0 &&
           std::memcmp(&a.mix, &b.mix, sizeof(float)) == 0 &&
           std::memcmp(&a.depth, &b.depth, sizeof(float)) == 0 &&
           std::memcmp(&a.depthRange, &b.depthRange, sizeof(float)) == 0 &&
           a.enabled == b.enabled && a.sync == b.sync && a.noteValue == b.noteValue;
}

}  // namespace vibrato::daw
