// SPDX-License-Identifier: ISC
#include "host/settings/SettingsWindow.h"

#include <utility>

#include "abi/SettingsCommit.h"
#include "host/Errors.h"

namespace host::settings {

namespace {

constexpr const wchar_t* kHostClass = L"VibratoHostWindow";
// Key message flags: a single press; a release also has the previous-state and transition bits.
constexpr LPARAM kKeyPressed = 1;
constexpr LPARAM kKeyReleased = static_cast<LPARAM>(0xC0000001u);

}  // namespace

SettingsWindow::SettingsWindow(const PluginLibrary& library, EffectSettings* record,
                               CommitHandler onCommit)
    : onCommit_(std::move(onCommit)) {
    const auto createSettingsWindow =
        library.Require(library.api().createSettingsWindow, "CreateSettingsWindow");
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = HostProc;
    windowClass.lpszClassName = kHostClass;
    if (RegisterClassExW(&windowClass) == 0) {
        throw HostError("cannot register the host's window class");
    }
    host_ = CreateWindowExW(0, kHostClass, L"vibrato-host", WS_OVERLAPPED | WS_CLIPCHILDREN, 0, 0,
                            0, 0, nullptr, nullptr, nullptr, nullptr);
    if (host_ == nullptr) {
        UnregisterClassW(kHostClass, nullptr);
        throw HostError("cannot create the host's window");
    }
    SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    settings_ = createSettingsWindow(host_, record);
    if (settings_ == nullptr) {
        DestroyWindow(host_);
        UnregisterClassW(kHostClass, nullptr);
        throw HostError("the plug-in could not open its settings window");
    }
    // The settings window comes hidden and unplaced: the host puts it in its top left corner and
    // makes its own window just large enough to hold it.
    RECT area{};
    GetWindowRect(settings_, &area);
    SetWindowPos(settings_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    MoveWindow(host_, 0, 0, area.right - area.left, area.bottom - area.top, FALSE);
    ShowWindow(settings_, SW_SHOW);
    ShowWindow(host_, SW_SHOW);
    cell_ = DialogCellSize(settings_);
}

SettingsWindow::~SettingsWindow() {
    DestroyWindow(host_);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    UnregisterClassW(kHostClass, nullptr);
}

void SettingsWindow::DispatchPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        if (!IsWindow(settings_) || !IsDialogMessageW(settings_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void SettingsWindow::PressKey(UINT virtualKey, bool shift) {
    HWND focus = GetFocus();
    if (focus != settings_ && !IsChild(settings_, focus)) focus = settings_;
    if (shift) PostMessageW(focus, WM_KEYDOWN, VK_SHIFT, kKeyPressed);
    PostMessageW(focus, WM_KEYDOWN, virtualKey, kKeyPressed);
    PostMessageW(focus, WM_KEYUP, virtualKey, kKeyReleased);
    if (shift) PostMessageW(focus, WM_KEYUP, VK_SHIFT, kKeyReleased);
}

LRESULT CALLBACK SettingsWindow::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<SettingsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_COMMAND && wParam == vibrato::kCommitCommandWParam &&
        reinterpret_cast<HWND>(lParam) == self->settings_ && self->onCommit_) {
        // No exception may pass through the window functions; DispatchPending rethrows it.
        try {
            self->onCommit_();
        } catch (...) {
            self->failure_ = std::current_exception();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace host::settings
