// SPDX-License-Identifier: ISC
// CDialog: creation from a template with this object receiving the dialog's messages, and the
// dialog procedure that runs OnInitDialog.
#include "afx/dialog.h"

// After <windows.h> (through afx/dialog.h), whose types it uses.
#include <commctrl.h>

#include "wnd_internal.h"

namespace {

// The trackbar and the other bar classes exist only once the common controls are initialised; as
// the library does, before the first dialog that may hold them. Thread-safe and idempotent.
void RegisterCommonControls() {
    static const BOOL registered = [] {
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
        return ::InitCommonControlsEx(&init);
    }();
    (void)registered;
}

// Every message of a dialog whose object is waiting attaches it; after that the object sees the
// messages first (AfxWndProc) and this procedure only answers WM_INITDIALOG.
// No exception crosses the system's dispatch: one from attaching the object or from OnInitDialog
// destroys the dialog, which fails its creation.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT msg, WPARAM, LPARAM) noexcept {
    try {
        afx_internal::AttachWaiting(hwnd);
        if (msg != WM_INITDIALOG) return FALSE;
        auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
        return dialog != nullptr ? dialog->OnInitDialog() : TRUE;
    } catch (...) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
}

struct IndirectContext {
    const void* bytes;
    SIZE_T size;
};

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)),
      m_nIDHelp(templateId),
      m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent)
    : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

BOOL CDialog::CreateWith(CreateFunction create, const void* context, CWnd* parent) {
    if (m_hWnd != nullptr) return FALSE;
    if (parent != nullptr) m_pParentWnd = parent;
    HWND parentWindow = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
    RegisterCommonControls();
    afx_internal::HookWindowCreate(this);
    HWND hwnd = create(context, parentWindow, AfxDlgProc);
    CWnd* neverAttached = afx_internal::UnhookWindowCreate();
    // A dialog destroyed during its WM_INITDIALOG may still come back as a handle.
    if (hwnd != nullptr) return ::IsWindow(hwnd) ? TRUE : FALSE;
    // Without a window the object would never see WM_NCDESTROY; give it its end here, so that it
    // has one in every case. With a window that came and went it has had it already and may be
    // gone, so nothing of it is read.
    if (neverAttached != nullptr) PostNcDestroy();
    return FALSE;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
    return CreateWith(
        [](const void* t, HWND parentWindow, DLGPROC proc) {
            return ::CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(t),
                                                parentWindow, proc, 0);
        },
        dialogTemplate, parent);
}

BOOL CDialog::CreateIndirect(const void* dialogTemplate, SIZE_T templateBytes, CWnd* parent) {
    IndirectContext context{dialogTemplate, templateBytes};
    return CreateWith(
        [](const void* c, HWND parentWindow, DLGPROC proc) {
            auto* ctx = static_cast<const IndirectContext*>(c);
            if (!afx_internal::DialogTemplateFits(ctx->bytes, ctx->size)) {
                ::SetLastError(ERROR_INVALID_DATA);
                return static_cast<HWND>(nullptr);
            }
            return ::CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(ctx->bytes),
                                                parentWindow, proc, 0);
        },
        &context, parent);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}
