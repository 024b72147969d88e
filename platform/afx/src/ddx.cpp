// SPDX-License-Identifier: ISC
// Dialog data exchange between a dialog's controls and its members.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <commctrl.h>

#include <cwchar>

#include "afx/wnd.h"

HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), id);
    if (control == nullptr) Fail();
    return control;
}

void CDataExchange::Fail() {
    throw CUserException();
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.GetSafeHwnd() != nullptr) return;
    if (!control.SubclassWindow(pDX->PrepareCtrl(id))) pDX->Fail();
}

void DDX_Slider(CDataExchange* pDX, int id, int& value) {
    HWND control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(control, TBM_GETPOS, 0, 0));
    } else {
        ::SendMessageW(control, TBM_SETPOS, TRUE, value);
    }
}

namespace {

void SetTextIfChanged(HWND control, const CString& text) {
    CString current;
    CWnd::FromHandle(control)->GetWindowText(current);
    if (!(current == text)) ::SetWindowTextW(control, text);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    HWND control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        CWnd::FromHandle(control)->GetWindowText(value);
    } else {
        SetTextIfChanged(control, value);
    }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    HWND control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        CString text;
        CWnd::FromHandle(control)->GetWindowText(text);
        wchar_t* end = nullptr;
        long parsed = std::wcstol(text, &end, 10);
        while (end != nullptr && (*end == L' ' || *end == L'\t')) ++end;
        if (text.IsEmpty() || end == nullptr || *end != 0 || parsed < INT32_MIN ||
            parsed > INT32_MAX) {
            pDX->Fail();
        }
        value = static_cast<int>(parsed);
    } else {
        CString text;
        text.Format(L"%d", value);
        SetTextIfChanged(control, text);
    }
}
