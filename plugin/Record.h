// Creation and release of instance records.
#pragma once

#include "plugin/Parameters.h"
#include "plugin/PluginApi.h"

namespace vibrato {

// A new zero-filled record from malloc holding `stored` (clamped), stored through `out`.
// Returns 1, or 0 with null stored through `out` when the allocation fails.
int CreateRecord(const StoredParameters& stored, EffectSettings** out);

// A new record with `source`'s three parameter fields copied bit for bit; all else zero.
int CopyRecord(EffectSettings** out, const EffectSettings& source);

void FreeRecord(void* record);

}  // namespace vibrato
