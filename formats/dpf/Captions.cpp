// SPDX-License-Identifier: ISC
#include "formats/dpf/Captions.h"

#include <windows.h>

#include <string>
#include <vector>

#include "afx/dialog_template.h"
#include "app/SharedPaths.h"
#include "ui/resource.h"

namespace vibrato::formats {
namespace {

// The control's text as UTF-8, or `fallback` when the dialog has no such control or it is empty.
std::string ItemText(HWND dialog, int id, const std::string& fallback) {
    WCHAR text[256] = {};
    if (GetDlgItemTextW(dialog, id, text, 256) == 0) return fallback;
    char utf8[1024] = {};
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr) == 0) {
        return fallback;
    }
    return utf8;
}

// The captions of the dialog that `module` holds, built hidden under a parent of our own.
Captions CaptionsOf(HMODULE module) {
    Captions captions;
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDD_PLUGIN_DIALOG), RT_DIALOG);
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    const SIZE_T size = resource != nullptr ? SizeofResource(module, resource) : 0;
    // The module's bytes are not ours: a template that does not fit in its resource is refused
    // before the system's dialog builder, which trusts it, reads it.
    std::vector<UINT> ids;
    if (bytes == nullptr || !AfxDialogTemplateControls(bytes, size, ids)) return captions;
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    if (parent == nullptr) return captions;
    HWND dialog =
        CreateDialogIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(bytes), parent, nullptr, 0);
    if (dialog != nullptr) {
        captions.frequency = ItemText(dialog, IDC_STATIC_RATE_CAPTION, captions.frequency);
        captions.depth = ItemText(dialog, IDC_STATIC_DEPTH_CAPTION, captions.depth);
        captions.dry = ItemText(dialog, IDC_STATIC_DRY_CAPTION, captions.dry);
        captions.wet = ItemText(dialog, IDC_STATIC_WET_CAPTION, captions.wet);
    }
    DestroyWindow(parent);  // and the dialog with it
    return captions;
}

}  // namespace

Captions LoadCaptions() {
    const std::wstring ini = GetSharedDataPath(L"Language.ini", nullptr, nullptr);
    if (ini.empty()) return {};
    const std::wstring path = ReadWholeProfileText(L"Language", L"Path", L"", ini);
    if (path.empty()) return {};
    // As data only, as the settings dialog loads it: no code ever runs from a language module.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return {};
    const Captions captions = CaptionsOf(module);
    FreeLibrary(module);
    return captions;
}

}  // namespace vibrato::formats
