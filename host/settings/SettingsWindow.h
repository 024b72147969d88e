// SPDX-License-Identifier: ISC
// The host's side of the plug-in's settings window: a window of the host's own with the settings
// window inside it, both on the calling thread, driven by that thread's message loop.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>

#include "host/PluginLibrary.h"
#include "host/settings/WindowPicture.h"

namespace host::settings {

class SettingsWindow {
  public:
    // Called from DispatchPending() for each change the settings window commits to the record.
    using CommitHandler = std::function<void()>;

    // Opens the settings window of `record` inside a new window of the host's, both shown. The
    // record and the library must outlive this object. Throws HostError when the plug-in has no
    // settings window or cannot open it.
    SettingsWindow(const PluginLibrary& library, EffectSettings* record, CommitHandler onCommit);
    // Destroys both windows and handles their last messages.
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    HWND hostWindow() const { return host_; }
    HWND settingsWindow() const { return settings_; }
    // The character cell of the settings window's font.
    CellSize cell() const { return cell_; }

    // Handles every message queued for this thread; keys go through the settings window's
    // keyboard interface (Tab between its controls). Rethrows what a commit handler threw.
    void DispatchPending();

    // Queues a press and release of `virtualKey` (with Shift held when `shift`) for the control
    // that has the focus, or for the settings window when none of its controls has it, as a
    // keyboard would. DispatchPending() delivers them.
    void PressKey(UINT virtualKey, bool shift);

  private:
    static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    CommitHandler onCommit_;
    HWND host_ = nullptr;
    HWND settings_ = nullptr;
    CellSize cell_;
    std::exception_ptr failure_;
};

}  // namespace host::settings
