// SPDX-License-Identifier: ISC
// The values kept with each window under an index: procedure, instance, identifier, styles, user
// data and the class's extra bytes.
#include <cstring>

#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_manager.h"
#include "window_table.h"

namespace winapi::wm {
namespace {

constexpr DWORD kErrorInvalidIndex = 1413;

LONG_PTR* ExtraSlot(Window& w, int index) {
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) {
        return nullptr;
    }
    return reinterpret_cast<LONG_PTR*>(w.extra.data() + index);
}

}  // namespace
}  // namespace winapi::wm

using namespace winapi;
using namespace winapi::wm;

extern "C" {

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    LONG_PTR value = 0;
    bool known = true;
    if (!WithWindow(hwnd, [&](Window& w) {
            switch (index) {
                case GWLP_WNDPROC:
                    value = reinterpret_cast<LONG_PTR>(w.proc);
                    break;
                case GWLP_HINSTANCE:
                    value = reinterpret_cast<LONG_PTR>(w.instance);
                    break;
                case GWLP_HWNDPARENT:
                    value = reinterpret_cast<LONG_PTR>(w.parent);
                    break;
                case GWLP_ID:
                    value = w.id;
                    break;
                case GWL_STYLE:
                    value = static_cast<LONG>(w.style);
                    break;
                case GWL_EXSTYLE:
                    value = static_cast<LONG>(w.exStyle);
                    break;
                case GWLP_USERDATA:
                    value = w.userData;
                    break;
                default:
                    if (LONG_PTR* slot = ExtraSlot(w, index)) {
                        std::memcpy(&value, slot, sizeof value);
                    } else {
                        known = false;
                    }
            }
        })) {
        return 0;
    }
    if (!known) SetLastError(kErrorInvalidIndex);
    return value;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR previous = 0;
    bool known = true;
    bool visibilityChanged = false;
    if (!WithWindow(hwnd, [&](Window& w) {
            switch (index) {
                case GWLP_WNDPROC:
                    previous = reinterpret_cast<LONG_PTR>(w.proc);
                    if (value != 0) w.proc = reinterpret_cast<WNDPROC>(value);
                    break;
                case GWLP_HINSTANCE:
                    previous = reinterpret_cast<LONG_PTR>(w.instance);
                    w.instance = reinterpret_cast<HINSTANCE>(value);
                    break;
                case GWLP_ID:
                    previous = w.id;
                    w.id = value;
                    break;
                case GWL_STYLE:
                    previous = static_cast<LONG>(w.style);
                    visibilityChanged = ((w.style ^ static_cast<DWORD>(value)) & WS_VISIBLE) != 0;
                    w.style = static_cast<DWORD>(value);
                    break;
                case GWL_EXSTYLE:
                    previous = static_cast<LONG>(w.exStyle);
                    w.exStyle = static_cast<DWORD>(value);
                    break;
                case GWLP_USERDATA:
                    previous = w.userData;
                    w.userData = value;
                    break;
                default:
                    if (LONG_PTR* slot = ExtraSlot(w, index)) {
                        std::memcpy(&previous, slot, sizeof previous);
                        std::memcpy(slot, &value, sizeof value);
                    } else {
                        known = false;
                    }
            }
        })) {
        return 0;
    }
    if (!known) SetLastError(kErrorInvalidIndex);
    if (visibilityChanged) NotifyDisplay(hwnd, DisplayChange::Shown);
    return previous;
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

}  // extern "C"
