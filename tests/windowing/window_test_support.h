// SPDX-License-Identifier: ISC
// Small helpers that the window tests share: registering a test's window class, and names for
// the messages that tests record.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace testing_support {

inline void RegisterTestClass(const wchar_t* name, WNDPROC proc, int windowExtraBytes = 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = windowExtraBytes;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassExW(&wc), 0) << "class already registered";
}

// The name of a message that tests record, or empty for one they ignore.
inline std::wstring RecordedMessageName(UINT msg) {
    switch (msg) {
        case WM_NCCREATE:
            return L"NCCREATE";
        case WM_CREATE:
            return L"CREATE";
        case WM_DESTROY:
            return L"DESTROY";
        case WM_NCDESTROY:
            return L"NCDESTROY";
        case WM_SETFOCUS:
            return L"SETFOCUS";
        case WM_KILLFOCUS:
            return L"KILLFOCUS";
        case WM_SETFONT:
            return L"SETFONT";
        case WM_INITDIALOG:
            return L"INITDIALOG";
        case WM_APP:
            return L"APP";
        case WM_APP + 1:
            return L"APP1";
        default:
            return L"";
    }
}

}  // namespace testing_support
