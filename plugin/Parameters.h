// SPDX-License-Identifier: ISC
// The three stored parameters and their mapping to and from the instance record.
//
// Stored values are unsigned 32-bit: "Frequency" in hundredths of a hertz, "Amplitude" the wet
// share in percent, "Depth" the depth control value.
#pragma once

#include <cstdint>

#include "abi/ParameterTable.h"
#include "abi/Records.h"

namespace vibrato {

// The tables handed to the parameter store on every load and save, in this order.
inline constexpr const wchar_t* ParameterNames[kStoredParameterCount] = {
    kRate.storedName, kMix.storedName, kDepth.storedName};
inline constexpr const auto& ParameterTypes = kStoredParameterTypes;

struct StoredParameters {
    uint32_t frequency;  // hundredths of a hertz
    uint32_t amplitude;  // wet share in percent
    uint32_t depth;      // depth control value
};

// Defaults for a preset read from an INI section or a registry key, and from an element tree.
inline constexpr StoredParameters kFileDefaults{kRate.fileDefault, kMix.fileDefault,
                                                kDepth.fileDefault};
inline constexpr StoredParameters kTreeDefaults{kRate.treeDefault, kMix.treeDefault,
                                                kDepth.treeDefault};

// Clamps the stored values into their rows' stored ranges (unsigned comparisons: Frequency to
// 10..1000, Amplitude to at most 100, Depth to 1..100) and sets the record's three parameter
// fields.
void SettingsFromParameters(const StoredParameters& stored, EffectSettings& settings);

// The values to store for the record's parameters, rounded to the nearest integer so that a
// load followed by a save gives the stored values back.
StoredParameters ParametersFromSettings(const EffectSettings& settings);

}  // namespace vibrato
