// SPDX-License-Identifier: ISC
// A top-level window of the host's, to be the parent of the plug-in's settings window. Messages
// that reach it go to `procedure`, by default the platform's DefWindowProcW.
#pragma once

#include <windows.h>

namespace testing_support {

class HostWindow {
  public:
    explicit HostWindow(WNDPROC procedure = DefWindowProcW);
    ~HostWindow();  // destroys the window when it is still there
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Null when the window could not be created.
    HWND get() const { return window_; }

  private:
    HWND window_;
};

}  // namespace testing_support
