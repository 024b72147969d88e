// Instances made from stored presets, and presets saved from instances.
#pragma once

#include "plugin/PluginApi.h"

namespace vibrato {

// A new record from the preset in registry key `section` under `rootKey` (when not null) or in
// section `section` of INI file `fileName`; what is missing keeps the file defaults.
int CreateFromFileOrRegistry(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                             EffectSettings** out);

}  // namespace vibrato
