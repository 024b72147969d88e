// SPDX-License-Identifier: ISC
// CDialog: a modeless dialog built from a dialog template, whose object receives the dialog's
// messages from the first one the dialog procedure sees (WM_SETFONT, or WM_INITDIALOG for a
// template without a font) to WM_NCDESTROY.
#pragma once

#include "afx/wnd.h"

// The module's current resource handle, where Create looks up templates. Defined with the module
// state's resource functions.
AFX_EXPORT HINSTANCE AfxGetResourceHandle();

class AFX_EXPORT CDialog : public CWnd {
  public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);

    // Create the dialog window as a child of `parent` (or of the parent given to the
    // constructor), which runs OnInitDialog, and return TRUE when the window exists.
    //
    // On FALSE the object has been handed to PostNcDestroy exactly once: through WM_NCDESTROY
    // when a window was created and destroyed again during creation, or directly when no window
    // came into being. A dialog that deletes itself in PostNcDestroy is therefore gone after a
    // failed Create, and the caller neither reads nor deletes it. (An object that already has a
    // window is refused with FALSE and left as it is.)
    BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
    BOOL Create(UINT templateId, CWnd* parent = nullptr) {
        return Create(MAKEINTRESOURCEW(templateId), parent);
    }
    // From a template in memory; with a size, a template that does not fit fails.
    BOOL CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);
    BOOL CreateIndirect(const void* dialogTemplate, SIZE_T templateBytes, CWnd* parent = nullptr);

    // The first data exchange into the controls (UpdateData(FALSE)); TRUE to give the focus to
    // the first tab stop.
    virtual BOOL OnInitDialog();

  protected:
    LPCWSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    // Creates the window with `create`, this object receiving the dialog's messages.
    using CreateFunction = HWND (*)(const void* context, HWND parent, DLGPROC dialogProc);
    BOOL CreateWith(CreateFunction create, const void* context, CWnd* parent);
};

inline BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
    if (m_lpszTemplateName == nullptr) m_lpszTemplateName = templateName;
    struct Context {
        HINSTANCE instance;
        LPCWSTR name;
    } context{AfxGetResourceHandle(), templateName};
    return CreateWith(
        [](const void* c, HWND parentWindow, DLGPROC proc) {
            auto* ctx = static_cast<const Context*>(c);
            return ::CreateDialogParamW(ctx->instance, ctx->name, parentWindow, proc, 0);
        },
        &context, parent);
}
