// SPDX-License-Identifier: ISC
#include "module_state_probe.h"

#include <afxwin.h>

#include <string>

#include "ui/resource.h"

namespace {

std::wstring CaptionOf(const CWnd& dialog) {
    wchar_t text[64] = {};
    ::GetDlgItemTextW(dialog.GetSafeHwnd(), IDC_STATIC_RATE_CAPTION, text, 64);
    return text;
}

class CProbeDlg : public CDialog {
  public:
    CProbeDlg() : CDialog(IDD_PLUGIN_DIALOG) {}

    std::wstring m_entryPointCaption;
    std::wstring m_handlerCaption;

  protected:
    // A host's message loop calls this with no entry point of the module on the stack: the
    // template is found only if the window procedure made the module's state current.
    LRESULT OnReadCaption(WPARAM, LPARAM) {
        CDialog inner(IDD_PLUGIN_DIALOG);
        if (!inner.Create(IDD_PLUGIN_DIALOG, this)) {
            m_handlerCaption = L"(no template)";
            return 0;
        }
        m_handlerCaption = CaptionOf(inner);
        inner.DestroyWindow();
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
ON_MESSAGE(kReadCaptionMessage, &CProbeDlg::OnReadCaption)
END_MESSAGE_MAP()

CProbeDlg* probe = nullptr;

}  // namespace

HWND OpenProbeWindow(HWND parent, const wchar_t* languageModule) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    HMODULE module = ::LoadLibraryExW(languageModule, nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return nullptr;
    AfxSetResourceHandle(module);
    probe = new CProbeDlg;
    if (!probe->Create(IDD_PLUGIN_DIALOG, CWnd::FromHandle(parent))) {
        delete probe;
        probe = nullptr;
        return nullptr;
    }
    probe->m_entryPointCaption = CaptionOf(*probe);
    return probe->GetSafeHwnd();
}

const wchar_t* ProbeEntryPointCaption() {
    return probe != nullptr ? probe->m_entryPointCaption.c_str() : L"";
}

const wchar_t* ProbeHandlerCaption() {
    return probe != nullptr ? probe->m_handlerCaption.c_str() : L"";
}

void CloseProbeWindow() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    delete probe;
    probe = nullptr;
}
