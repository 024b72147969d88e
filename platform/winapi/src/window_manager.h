// SPDX-License-Identifier: ISC
// What the dialog manager and the controls share with the window manager. Internal to the
// library; nothing here is exported.
#pragma once

#include <string>

#include "winapi/display.h"
#include "winapi/windowing.h"

namespace winapi {

// Tells the installed display driver, if any, about a change. Call with no lock held.
void NotifyDisplay(HWND hwnd, DisplayChange change);

// The dialog base units that the dialog manager computed from a dialog's font; {0, 0} for a
// window that is no dialog.
void SetDialogBaseUnits(HWND dialog, SIZE units);
SIZE DialogBaseUnitsOf(HWND dialog);

// The window's text without sending it a message (for drawing and snapshots).
std::wstring WindowTextOf(HWND hwnd);

// Registers one of the library's own classes at load time; a failure is a bug of the library.
void RegisterSystemClass(LPCWSTR name, WNDPROC proc, int windowExtraBytes, ATOM atom = 0);

}  // namespace winapi
