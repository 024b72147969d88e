// SPDX-License-Identifier: ISC
// The preset entry points, each the guard of EntryPoint.h around one call of the preset code.
#include "plugin/EntryPoint.h"
#include "plugin/PluginApi.h"
#include "plugin/Presets.h"

using vibrato::EntryPoint;

PLUGIN_API int Initialize(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          EffectSettings** out) {
    return EntryPoint(0, [&] {
        if (out == nullptr) return 0;
        *out = nullptr;
        return vibrato::CreateFromFileOrRegistry(fileName, section, rootKey, out);
    });
}

PLUGIN_API int LoadPreset(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          EffectSettings** out) {
    return EntryPoint(0, [&] { return Initialize(fileName, section, rootKey, out); });
}

PLUGIN_API int InitializeXml(enXml* tree, EffectSettings** out) {
    return EntryPoint(0, [&] {
        if (out == nullptr) return 0;
        *out = nullptr;
        if (tree == nullptr) return 0;
        return vibrato::CreateFromTree(tree, out);
    });
}

PLUGIN_API int SavePreset(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          const EffectSettings* settings) {
    return EntryPoint(0, [&] {
        if (settings == nullptr) return 0;
        return vibrato::SaveToFileOrRegistry(fileName, section, rootKey, *settings);
    });
}

PLUGIN_API int SavePresetXml(enXml* tree, const EffectSettings* settings) {
    return EntryPoint(0, [&] {
        if (tree == nullptr || settings == nullptr) return 0;
        return vibrato::SaveToTree(tree, *settings);
    });
}
