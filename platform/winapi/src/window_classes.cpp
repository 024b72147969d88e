// SPDX-License-Identifier: ISC
// Window classes: the process's table of registered classes, by name and by atom.
#include <algorithm>
#include <cwchar>

#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_manager.h"
#include "window_table.h"

namespace winapi {

using namespace wm;

void RegisterSystemClass(LPCWSTR name, WNDPROC proc, int windowExtraBytes, ATOM atom) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.push_back({name, atom != 0 ? atom : r.nextAtom++, proc, windowExtraBytes, nullptr});
}

}  // namespace winapi

using namespace winapi;
using namespace winapi::wm;

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
        wc->lpszClassName[0] == 0 || wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (FindClass(r, wc->lpszClassName) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ATOM atom = r.nextAtom++;
    r.classes.push_back({wc->lpszClassName, atom, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance});
    return atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    WindowClass* c = className != nullptr ? FindClass(r, className) : nullptr;
    if (c == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    r.classes.erase(r.classes.begin() + (c - r.classes.data()));
    return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferChars) {
    std::wstring name;
    if (!WithWindow(hwnd, [&](Window& w) { name = w.className; })) return 0;
    if (buffer == nullptr || bufferChars <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    size_t n = std::min(name.size(), static_cast<size_t>(bufferChars - 1));
    std::wmemcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

}  // extern "C"
