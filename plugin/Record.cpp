// SPDX-License-Identifier: ISC
#include "plugin/Record.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace vibrato {

// The host holds a pointer to `settings`; that it is also the storage's address needs the
// storage to be standard-layout with `settings` first.
static_assert(std::is_standard_layout_v<RecordStorage>);
static_assert(offsetof(RecordStorage, settings) == 0);

namespace {
// Records handed to the host come from malloc and go back through free (Free). The host-visible
// fields start as zero bytes; the rest is constructed in place.
EffectSettings* AllocateZeroed(EffectSettings** out) {
    void* memory = std::malloc(sizeof(RecordStorage));
    if (memory == nullptr) {
        *out = nullptr;
        return nullptr;
    }
    std::memset(memory, 0, sizeof(EffectSettings));
    auto* storage = static_cast<RecordStorage*>(memory);
    new (&storage->subBlock) StreamBlock{0, {}, 0, 0, 0};
    storage->subBlockInUse = false;
    *out = &storage->settings;
    return &storage->settings;
}
}  // namespace

RecordStorage& StorageOf(EffectSettings& settings) {
    return *reinterpret_cast<RecordStorage*>(&settings);
}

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
    if (record == nullptr) return;
    auto& storage = StorageOf(*static_cast<EffectSettings*>(record));
    storage.subBlock.~StreamBlock();
    std::free(record);
}

}  // namespace vibrato
