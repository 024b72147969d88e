// SPDX-License-Identifier: ISC
// A host that shows the plug-in's settings window on a real display, for a picture of it as the
// platform draws it: loads Plugin.dll, opens the window on a record inside a host window at the
// top left of the screen, shows both, and keeps its message loop running until the file named by
// its second argument appears (or 30 s pass). When everything is drawn it writes the dialog's
// screen rectangle, "left top width height", into the file named by its first argument. With
// "moved" as its third argument the user has moved the sliders first, by keys as a user does:
// the frequency slider one step right, the mix slider to its left end (all dry: "100%").
//   settings_picture READY_FILE DONE_FILE [moved]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>

#include "support/LoadedPlugin.h"

namespace {

void PumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    const bool moved = argc == 4 && std::wcscmp(argv[3], L"moved") == 0;
    testing_support::LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"PictureHost";
    RegisterClassExW(&wc);
    HWND host = CreateWindowExW(0, L"PictureHost", L"", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr,
                                nullptr, nullptr);
    // 2.5 Hz, 30% wet, depth 50 (9.8 ms).
    EffectSettings source{};
    source.frequency = 2.5;
    source.dryLevel = 0.7;
    source.depth = 50;
    EffectSettings* record = nullptr;
    api.copySettings(&record, &source);
    HWND dialog = api.createSettingsWindow(host, record);
    if (dialog == nullptr) return 1;
    RECT rect;
    GetWindowRect(dialog, &rect);
    SetWindowPos(host, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(host, SW_SHOWNORMAL);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(host);
    PumpFor(1500);
    if (moved) {
        const struct {
            int slider;
            WPARAM key;
        } keys[] = {{24600, VK_RIGHT}, {24601, VK_HOME}};
        for (const auto& press : keys) {
            HWND slider = GetDlgItem(dialog, press.slider);
            SetFocus(slider);
            PostMessageW(slider, WM_KEYDOWN, press.key, 1);
            PostMessageW(slider, WM_KEYUP, press.key, 0xC0000001);
            PumpFor(500);
        }
    }
    GetWindowRect(dialog, &rect);
    if (FILE* ready = _wfopen(argv[1], L"w")) {
        std::fprintf(ready, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top);
        std::fclose(ready);
    }
    for (int i = 0; i < 3000 && !std::filesystem::exists(argv[2]); ++i) PumpFor(10);
    DestroyWindow(host);
    api.free(record);
    return 0;
}
