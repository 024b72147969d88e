// SPDX-License-Identifier: ISC
// Instances made from stored presets, and presets saved from instances. The preset is the three
// "DWORD" values of ParameterNames, kept in an INI section, a registry key or an element's
// children; the parameter store does the reading and writing.
#pragma once

#include "params/ElementTree.h"
#include "plugin/PluginApi.h"

namespace vibrato {

// A new record from the preset in registry key `section` under `rootKey` (when not null) or in
// section `section` of INI file `fileName`; what is missing keeps the file defaults.
int CreateFromFileOrRegistry(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                             EffectSettings** out);

// A new record from the preset held by the children of `tree`; what is missing keeps the tree
// defaults.
int CreateFromTree(enXml* tree, EffectSettings** out);

// Stores the record's parameters where CreateFromFileOrRegistry reads them; the store's result.
int SaveToFileOrRegistry(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                         const EffectSettings& settings);

// Stores the record's parameters as children of `tree`, creating those that are missing.
int SaveToTree(enXml* tree, const EffectSettings& settings);

}  // namespace vibrato
