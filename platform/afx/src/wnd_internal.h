// SPDX-License-Identifier: ISC
// What the dialog class shares with CWnd's message routing. Internal to the library.
#pragma once

#include "afx/wnd.h"

namespace afx_internal {

// The object that the next window created on this thread attaches to when its dialog procedure
// sees its first message; null when none waits.
void HookWindowCreate(CWnd* wnd);
// Clears the hook and returns the object if no window took it.
CWnd* UnhookWindowCreate();
// Takes the waiting object, if any, for `hwnd`.
void AttachWaiting(HWND hwnd);

// True when `bytes` holds a whole dialog template (DLGTEMPLATE or DLGTEMPLATEEX) with all its
// items, so that CreateDialogIndirectParamW, which trusts its template, reads nothing beyond.
bool DialogTemplateFits(const void* bytes, SIZE_T size);

}  // namespace afx_internal
