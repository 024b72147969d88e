// The preset entry points: each makes this module's class-library state current for its duration
// and hands over to the preset code.
#include <afxwin.h>

#include "plugin/PluginApi.h"
#include "plugin/Presets.h"

PLUGIN_API int Initialize(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          EffectSettings** out) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return vibrato::CreateFromFileOrRegistry(fileName, section, rootKey, out);
}

PLUGIN_API int LoadPreset(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          EffectSettings** out) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return Initialize(fileName, section, rootKey, out);
}

PLUGIN_API int InitializeXml(enXml* tree, EffectSettings** out) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return vibrato::CreateFromTree(tree, out);
}

PLUGIN_API int SavePreset(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          const EffectSettings* settings) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return vibrato::SaveToFileOrRegistry(fileName, section, rootKey, *settings);
}

PLUGIN_API int SavePresetXml(enXml* tree, const EffectSettings* settings) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return vibrato::SaveToTree(tree, *settings);
}
