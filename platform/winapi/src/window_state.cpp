// SPDX-License-Identifier: ISC
// A window's state: its text, visibility and enabled state, and the dialog base units that the
// dialog manager keeps with it.
#include <string>

#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_manager.h"
#include "window_table.h"

namespace winapi {

using namespace wm;

void SetDialogBaseUnits(HWND dialog, SIZE units) {
    WithWindow(dialog, [&](Window& w) { w.dialogBaseUnits = units; });
}

SIZE DialogBaseUnitsOf(HWND dialog) {
    SIZE units{};
    WithWindow(dialog, [&](Window& w) { units = w.dialogBaseUnits; });
    return units;
}

std::wstring WindowTextOf(HWND hwnd) {
    std::wstring text;
    WithWindow(hwnd, [&](Window& w) { text = w.text; });
    return text;
}

}  // namespace winapi

using namespace winapi;
using namespace winapi::wm;

extern "C" {

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!CheckWindow(hwnd)) return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int bufferChars) {
    if (buffer == nullptr || bufferChars <= 0) return 0;
    buffer[0] = 0;
    if (!CheckWindow(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferChars),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
    if (!CheckWindow(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    bool before = false;
    if (!WithWindow(hwnd, [&](Window& w) { before = (w.style & WS_VISIBLE) != 0; })) return FALSE;
    bool after = command != SW_HIDE;
    if (before != after) {
        SendMessageW(hwnd, WM_SHOWWINDOW, after ? TRUE : FALSE, 0);
        WithWindow(hwnd, [&](Window& w) {
            w.style = after ? (w.style | WS_VISIBLE) : (w.style & ~WS_VISIBLE);
        });
        NotifyDisplay(hwnd, DisplayChange::Shown);
    }
    return before ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Window* w = Find(r, hwnd);
    if (w == nullptr) return FALSE;
    for (; w != nullptr; w = Find(r, w->parent)) {
        if ((w->style & WS_VISIBLE) == 0) return FALSE;
    }
    return TRUE;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    if (!WithWindow(hwnd, [&](Window& w) { wasDisabled = (w.style & WS_DISABLED) != 0; })) {
        return FALSE;
    }
    if (wasDisabled == (enable != FALSE)) {
        WithWindow(hwnd, [&](Window& w) {
            w.style = enable ? (w.style & ~WS_DISABLED) : (w.style | WS_DISABLED);
        });
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        NotifyDisplay(hwnd, DisplayChange::StateChanged);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    bool enabled = false;
    WithWindow(hwnd, [&](Window& w) { enabled = (w.style & WS_DISABLED) == 0; });
    return enabled ? TRUE : FALSE;
}

}  // extern "C"
