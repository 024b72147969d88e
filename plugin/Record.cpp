#include "plugin/Record.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vibrato {

namespace {
// Records handed to the host come from malloc and go back through free (Free).
EffectSettings* AllocateZeroed(EffectSettings** out) {
    auto* record = static_cast<EffectSettings*>(std::malloc(sizeof(EffectSettings)));
    *out = record;
    if (record != nullptr) std::memset(record, 0, sizeof(EffectSettings));
    return record;
}
}  // namespace

int CreateRecord(const StoredParameters& stored, EffectSettings** out) {
    EffectSettings prepared;
    std::memset(&prepared, 0, sizeof prepared);
    SettingsFromParameters(stored, prepared);
    EffectSettings* record = AllocateZeroed(out);
    if (record == nullptr) return 0;
    std::memcpy(record, &prepared, sizeof prepared);
    return 1;
}

int CopyRecord(EffectSettings** out, const EffectSettings& source) {
    auto& from = const_cast<EffectSettings&>(source);  // read only, but possibly being written
    const double frequency =
        std::atomic_ref<double>(from.frequency).load(std::memory_order_relaxed);
    const double dryLevel = std::atomic_ref<double>(from.dryLevel).load(std::memory_order_relaxed);
    const int32_t depth = std::atomic_ref<int32_t>(from.depth).load(std::memory_order_relaxed);
    EffectSettings* record = AllocateZeroed(out);
    if (record == nullptr) return 0;
    record->frequency = frequency;
    record->dryLevel = dryLevel;
    record->depth = depth;
    return 1;
}

void FreeRecord(void* record) {
    std::free(record);
}

}  // namespace vibrato
