// SPDX-License-Identifier: ISC
// The predefined controls "Static" and "Button" (push buttons, check boxes and group boxes).
// Static texts and group boxes take no focus and send nothing; buttons report clicks to their
// parent as WM_COMMAND BN_CLICKED.
#include "winapi/dialogs.h"
#include "window_manager.h"

namespace winapi {
namespace {

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETDLGCODE) return DLGC_STATIC;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD type = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    switch (msg) {
        case WM_GETDLGCODE:
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            return DLGC_BUTTON;
        case BM_GETCHECK:
            return GetWindowLongPtrW(hwnd, 0);
        case BM_SETCHECK:
            SetWindowLongPtrW(hwnd, 0, static_cast<LONG_PTR>(wParam));
            NotifyDisplay(hwnd, DisplayChange::StateChanged);
            return 0;
        case WM_LBUTTONUP:
            if (type == BS_GROUPBOX) return 0;
            if (type == BS_AUTOCHECKBOX) {
                SendMessageW(hwnd, BM_SETCHECK,
                             GetWindowLongPtrW(hwnd, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
            }
            SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                         reinterpret_cast<LPARAM>(hwnd));
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

[[maybe_unused]] const bool registered =
    (RegisterSystemClass(WC_STATICW, StaticProc, 0),
     RegisterSystemClass(WC_BUTTONW, ButtonProc, sizeof(LONG_PTR)), true);

}  // namespace
}  // namespace winapi
