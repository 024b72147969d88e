// SPDX-License-Identifier: ISC
// How a parameter moves between its three forms: the stored value that a preset holds, the
// record's field (EffectSettings' frequency, dryLevel and depth) and the musician's units of a
// control. The plug-in's preset entry points, vibrato-host, the settings dialog and the LV2 and
// LADSPA controls all go through these, so that the same settings give the same record, and the
// same samples, whichever way they came. The ranges and scales are the rows of ParameterTable.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "abi/ParameterTable.h"

namespace vibrato {

// A stored value pulled into the range the plug-in takes. The comparisons are unsigned, so a value
// written as a negative number ends at the top.
constexpr uint32_t ClampStored(const ParameterRow& row, uint32_t stored) {
    if (stored > row.storedMax) return row.storedMax;
    if (stored < row.storedMin) return row.storedMin;
    return stored;
}

// Stored value (already clamped) -> record field. The dry level is the share of the whole that
// the stored wet share leaves, the whole being the stored Amplitude's top.
inline double FrequencyFromStored(uint32_t frequency) {
    return static_cast<double>(frequency) / kRate.storedPerUnit;
}
inline double DryLevelFromStored(uint32_t amplitude) {
    return (static_cast<double>(kMix.storedMax) - static_cast<double>(amplitude)) /
           static_cast<double>(kMix.storedMax);
}
inline int32_t DepthFromStored(uint32_t depth) {
    return static_cast<int32_t>(depth);
}

// Rounds a non-negative double to the nearest unsigned 32-bit value; out-of-range and NaN values
// are pinned to the nearest end so that the conversion is always defined.
inline uint32_t RoundToStored(double value) {
    const double rounded = std::round(value);
    if (!(rounded >= 0.0)) return 0u;
    if (rounded >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(rounded);
}

// Record field -> stored value, to the nearest, so that a load followed by a save gives the
// stored values back.
inline uint32_t StoredFromFrequency(double frequency) {
    return RoundToStored(frequency * kRate.storedPerUnit);
}
inline uint32_t StoredFromDryLevel(double dryLevel) {
    return kMix.storedMax - RoundToStored(dryLevel * static_cast<double>(kMix.storedMax));
}
inline uint32_t StoredFromDepth(int32_t depth) {
    return static_cast<uint32_t>(depth);
}

// Musician's units -> stored value. The stored Frequency for a rate in hertz (0 to 10):
// hundredths of a hertz, to the nearest. A rate typed as 2.3 and the 32-bit float control nearest
// it (2.2999999523) both store 230.
inline uint32_t StoredFrequencyFromHz(double hz) {
    return static_cast<uint32_t>(std::lround(hz * kRate.storedPerUnit));
}
// A whole-numbered control (mix in percent, depth), to the nearest.
inline uint32_t StoredFromWhole(double value) {
    return static_cast<uint32_t>(std::lround(value));
}

// Record field -> musician's units. The record's frequency is already in hertz and its depth the
// control value; the dry level becomes the wet share in percent, all wet being the mix's top.
inline double WetPercentFromDryLevel(double dryLevel) {
    return (1.0 - dryLevel) * kMix.max;
}

// The settings dialog's slider positions <-> record fields. The positions come back rounded, not
// truncated: the dry levels that mix positions 8 and 9 store lie just below 0.2 and 0.1 and must
// open at 8 and 9 again.
inline double FrequencyFromSlider(int32_t position) {
    return position / kRate.sliderPerRecordUnit;
}
inline int32_t SliderFromFrequency(double frequency) {
    return static_cast<int32_t>(std::lround(frequency * kRate.sliderPerRecordUnit));
}
inline double DryLevelFromSlider(int32_t position) {
    return 1.0 - position / kMix.sliderPerRecordUnit;
}
inline int32_t SliderFromDryLevel(double dryLevel) {
    return kMix.sliderMax - static_cast<int32_t>(std::lround(dryLevel * kMix.sliderPerRecordUnit));
}
// The wet share in percent at a mix slider position.
constexpr int32_t WetPercentFromSlider(int32_t position) {
    return position * static_cast<int32_t>(kMix.max) / kMix.sliderMax;
}

}  // namespace vibrato
