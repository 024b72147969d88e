#include "plugin/Parameters.h"

#include <atomic>
#include <cmath>

namespace vibrato {

const wchar_t* const ParameterNames[3] = {L"Frequency", L"Amplitude", L"Depth"};
const wchar_t ParameterTypes[] = L"DWORD DWORD DWORD";

void SettingsFromParameters(const StoredParameters& stored, EffectSettings& settings) {
    uint32_t frequency = stored.frequency;
    if (frequency > 1000u) {
        frequency = 1000u;
    } else if (frequency < 10u) {
        frequency = 10u;
    }
    uint32_t amplitude = stored.amplitude;
    if (amplitude > 100u) amplitude = 100u;
    uint32_t depth = stored.depth;
    if (depth > 100u) {
        depth = 100u;
    } else if (depth < 1u) {
        depth = 1u;
    }
    settings.frequency = static_cast<double>(frequency) / 100.0;
    settings.dryLevel = (100.0 - static_cast<double>(amplitude)) / 100.0;
    settings.depth = static_cast<int32_t>(depth);
}

namespace {
// Rounds a non-negative double to the nearest unsigned 32-bit value; out-of-range and NaN
// values are pinned to the nearest end so that the conversion is always defined.
uint32_t RoundToStored(double value) {
    const double rounded = std::round(value);
    if (!(rounded >= 0.0)) return 0u;
    if (rounded >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(rounded);
}
}  // namespace

StoredParameters ParametersFromSettings(const EffectSettings& settings) {
    // The settings window may be writing these fields on its own thread.
    auto& record = const_cast<EffectSettings&>(settings);
    const double frequency =
        std::atomic_ref<double>(record.frequency).load(std::memory_order_relaxed);
    const double dryLevel =
        std::atomic_ref<double>(record.dryLevel).load(std::memory_order_relaxed);
    const int32_t depth = std::atomic_ref<int32_t>(record.depth).load(std::memory_order_relaxed);
    return {RoundToStored(frequency * 100.0), 100u - RoundToStored(dryLevel * 100.0),
            static_cast<uint32_t>(depth)};
}

}  // namespace vibrato
