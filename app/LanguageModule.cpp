// SPDX-License-Identifier: ISC
#include "app/LanguageModule.h"

#include <afx/dialog_template.h>
#include <afxwin.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/SharedPaths.h"
#include "ui/DialogControls.h"
#include "ui/resource.h"

namespace vibrato {

namespace {

// True when `module` holds dialog 24600 whole, with every control the settings window binds: a
// module short of one would give a window that looks alive and changes nothing.
bool HoldsTheSettingsDialog(HMODULE module) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDD_PLUGIN_DIALOG), RT_DIALOG);
    if (found == nullptr) return false;
    HGLOBAL data = LoadResource(module, found);
    const void* bytes = data != nullptr ? LockResource(data) : nullptr;
    std::vector<UINT> ids;
    if (bytes == nullptr || !AfxDialogTemplateControls(bytes, SizeofResource(module, found), ids)) {
        return false;
    }
    return std::all_of(std::begin(kSettingsDialogControls), std::end(kSettingsDialogControls),
                       [&](UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
}

}  // namespace

void LoadLanguageModule() {
    const std::wstring ini = GetSharedDataPath(L"Language.ini", nullptr, nullptr);
    if (ini.empty()) return;
    const std::wstring path = ReadWholeProfileText(L"Language", L"Path", L"", ini);
    if (path.empty()) return;
    // As data only: a path that anyone who may write the shared folder can set must never make the
    // host run code.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return;
    if (!HoldsTheSettingsDialog(module)) {
        FreeLibrary(module);
        return;
    }
    AfxSetResourceHandle(module);
}

void LoadLanguageModuleOnce() {
    // A local static: the first caller does the work, any other waits for it, and later callers
    // see its result. A failure by exception leaves it to the next call.
    static const bool looked = (LoadLanguageModule(), true);
    (void)looked;
}

}  // namespace vibrato
