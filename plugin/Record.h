// SPDX-License-Identifier: ISC
// Creation and release of instance records.
#pragma once

#include "plugin/Parameters.h"
#include "plugin/PluginApi.h"

namespace vibrato {

// What a record holds beyond the fields the host may read: the sub-block that a long
// ProcessStream call hands to the callback slice by slice. Its channel storage is reserved when
// the stream opens, so that slicing allocates nothing on any thread; it stays with the record
// until Free. The host's pointer is `settings`, the first member.
struct RecordStorage {
    EffectSettings settings;
    StreamBlock subBlock;
    bool subBlockInUse;  // a long call on this record is running
};

// The storage of a record created by CreateRecord or CopyRecord.
RecordStorage& StorageOf(EffectSettings& settings);

// A new zero-filled record from malloc holding `stored` (clamped), stored through `out`.
// Returns 1, or 0 with null stored through `out` when the allocation fails.
int CreateRecord(const StoredParameters& stored, EffectSettings** out);

// A new record with `source`'s three parameter fields copied bit for bit; all else zero.
// Returns 1, or 0 with null stored through `out` when the allocation fails.
int CopyRecord(EffectSettings** out, const EffectSettings& source);

void FreeRecord(void* record);

}  // namespace vibrato
