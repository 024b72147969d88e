// SPDX-License-Identifier: ISC
// The keyboard focus and the mouse capture, each kept per thread.
#include "winapi/display.h"
#include "winapi/windowing.h"
#include "window_manager.h"
#include "window_table.h"

using namespace winapi;
using namespace winapi::wm;

extern "C" {

HWND WINAPI SetFocus(HWND hwnd) {
    ThreadState& ts = threadState();
    HWND previous = ts.focus;
    if (hwnd == previous) return previous;
    if (hwnd != nullptr && !CheckWindow(hwnd)) return nullptr;
    if (previous != nullptr) {
        WithWindow(previous, [](Window& w) { w.focused = false; });
        ts.focus = nullptr;
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        NotifyDisplay(previous, DisplayChange::FocusChanged);
    }
    if (hwnd != nullptr && IsWindow(hwnd)) {
        WithWindow(hwnd, [](Window& w) { w.focused = true; });
        ts.focus = hwnd;
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
        NotifyDisplay(hwnd, DisplayChange::FocusChanged);
    }
    return previous;
}

HWND WINAPI GetFocus(void) {
    return threadState().focus;
}

HWND WINAPI SetCapture(HWND hwnd) {
    ThreadState& ts = threadState();
    HWND previous = ts.capture;
    ts.capture = IsWindow(hwnd) ? hwnd : nullptr;
    if (previous != nullptr && previous != ts.capture) {
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(ts.capture));
    }
    return previous;
}

BOOL WINAPI ReleaseCapture(void) {
    ThreadState& ts = threadState();
    HWND previous = ts.capture;
    ts.capture = nullptr;
    if (previous != nullptr) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    return threadState().capture;
}

}  // extern "C"
