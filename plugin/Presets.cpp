// SPDX-License-Identifier: ISC
#include "plugin/Presets.h"

#include <new>

#include "params/ParameterStore.h"
#include "plugin/Parameters.h"
#include "plugin/Record.h"

namespace vibrato {

namespace {

// Memory running out fails the call with the entry points' failure result; it never leaves
// them as an exception, which a host written in C could not catch.

// Reads over `stored`, which holds the defaults; whatever the place does not supply stays.
int CreateFrom(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* tree,
               StoredParameters stored, EffectSettings** out) {
    try {
        LoadParameters(fileName, section, rootKey, tree, ParameterNames, ParameterTypes,
                       &stored.frequency, &stored.amplitude, &stored.depth);
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        return 0;
    }
    return CreateRecord(stored, out);
}

int SaveTo(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* tree,
           const EffectSettings& settings) {
    StoredParameters stored = ParametersFromSettings(settings);
    try {
        return SaveParameters(fileName, section, rootKey, tree, ParameterNames, ParameterTypes,
                              &stored.frequency, &stored.amplitude, &stored.depth);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace

int CreateFromFileOrRegistry(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                             EffectSettings** out) {
    return CreateFrom(fileName, section, rootKey, nullptr, kFileDefaults, out);
}

int CreateFromTree(enXml* tree, EffectSettings** out) {
    return CreateFrom(nullptr, nullptr, nullptr, tree, kTreeDefaults, out);
}

int SaveToFileOrRegistry(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                         const EffectSettings& settings) {
    return SaveTo(fileName, section, rootKey, nullptr, settings);
}

int SaveToTree(enXml* tree, const EffectSettings& settings) {
    return SaveTo(nullptr, nullptr, nullptr, tree, settings);
}

}  // namespace vibrato
