// SPDX-License-Identifier: ISC
#include "plugin/Parameters.h"

#include <atomic>

#include "abi/ParameterUnits.h"

namespace vibrato {

// Clamps each value before converting it: a stored frequency of 0 is raised to 10, a tenth of a
// hertz.
void SettingsFromParameters(const StoredParameters& stored, EffectSettings& settings) {
    settings.frequency = FrequencyFromStored(ClampStored(kRate, stored.frequency));
    settings.dryLevel = DryLevelFromStored(ClampStored(kMix, stored.amplitude));
    settings.depth = DepthFromStored(ClampStored(kDepth, stored.depth));
}

StoredParameters ParametersFromSettings(const EffectSettings& settings) {
    // The settings window may be writing these fields on its own thread.
    auto& record = const_cast<EffectSettings&>(settings);
    // atomic_ref needs a non-const object, hence the cast above, though the record is only read.
    // Each field is read whole, but the three together may mix values from before and after a
    // concurrent change.
    const double frequency =
        std::atomic_ref<double>(record.frequency).load(std::memory_order_relaxed);
    const double dryLevel =
        std::atomic_ref<double>(record.dryLevel).load(std::memory_order_relaxed);
    const int32_t depth = std::atomic_ref<int32_t>(record.depth).load(std::memory_order_relaxed);
    return {StoredFromFrequency(frequency), StoredFromDryLevel(dryLevel), StoredFromDepth(depth)};
}

}  // namespace vibrato
