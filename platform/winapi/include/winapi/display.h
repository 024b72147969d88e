// SPDX-License-Identifier: ISC
// The display driver: how a screen (a terminal, a real display) learns what the headless windows
// look like. The stand-in draws nothing itself; it tells the installed driver each time a window
// changes in a way that a screen would show, and the driver reads the windows back through
// SnapshotWindows (or the ordinary window functions) and draws them as it likes.
#pragma once

#include <string>
#include <vector>

#include "winapi/types.h"
#include "winapi/windowing.h"

namespace winapi {

enum class DisplayChange {
    Created,       // the window exists, with its class, style, rectangle and text
    Destroyed,     // the window is gone; its handle is no longer valid
    Moved,         // position or size changed
    Shown,         // WS_VISIBLE was set or cleared
    TextChanged,   // the window text changed
    StateChanged,  // a control's own state changed (a trackbar's range or position)
    FocusChanged,  // the window gained or lost the keyboard focus
};

// Implemented by the screen. Calls come on the thread that changed the window, after the change,
// with no lock of the stand-in held: the driver may call any window function, including
// SnapshotWindows and SendMessageW (TBM_GETPOS and the like), but should not change windows from
// inside a notification.
class DisplayDriver {
  public:
    virtual ~DisplayDriver() = default;
    virtual void WindowChanged(HWND hwnd, DisplayChange change) = 0;
};

// Installs `driver` (null: none) for the whole process and returns the one it replaces. The
// driver is not owned; it must stay valid until it is replaced.
WINAPI_EXPORT DisplayDriver* SetDisplayDriver(DisplayDriver* driver);

// One window as a screen sees it.
struct DisplayWindow {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    int depth = 0;           // 0 for a top-level window, 1 for its children, ...
    std::wstring className;  // as registered ("msctls_trackbar32", "Static", "Button", "#32770")
    std::wstring text;
    RECT screenRect{};  // in screen coordinates
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;            // a child's identifier
    bool visible = false;  // IsWindowVisible: the window and all its ancestors are visible
    bool focused = false;  // it has the keyboard focus of its thread
};

// All windows of the process, each top-level window followed by its descendants, parents before
// children and siblings in z-order (the order in which a screen paints them). With a root, only
// that window and its descendants.
WINAPI_EXPORT std::vector<DisplayWindow> SnapshotWindows(HWND root = nullptr);

}  // namespace winapi
