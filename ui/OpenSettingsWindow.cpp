// SPDX-License-Identifier: ISC
#include "ui/OpenSettingsWindow.h"

#include <new>

#include "ui/PluginDlg.h"

namespace vibrato {

HWND OpenSettingsWindow(HWND parent, EffectSettings* settings) {
    if (settings == nullptr) return nullptr;
    // Memory running out means no window, never an exception through the entry point.
    CPluginDlg* dialog = nullptr;
    try {
        dialog = new CPluginDlg(CWnd::FromHandle(parent));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    dialog->SetSettings(settings);
    bool destroyed = false;
    dialog->m_pDestroyedFlag = &destroyed;
    BOOL created = FALSE;
    try {
        created = dialog->Create(CPluginDlg::IDD, CWnd::FromHandle(parent));
    } catch (const std::bad_alloc&) {
        created = FALSE;
    }
    // A failed creation that left a window behind: destroying it deletes the object.
    if (!created && !destroyed && dialog->GetSafeHwnd() != nullptr) dialog->DestroyWindow();
    // A window that came into being and went again took the object with it.
    if (destroyed) return nullptr;
    dialog->m_pDestroyedFlag = nullptr;
    if (!created) {
        delete dialog;
        return nullptr;
    }
    return dialog->GetSafeHwnd();
}

}  // namespace vibrato
