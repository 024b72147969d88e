// SPDX-License-Identifier: ISC
// The application object and the module's instance and resource handles.
//
// Each module that uses the class library has at most one application object, a static object of
// the module. Its constructor makes it the current module state's application; the module's
// start-up code (afx_module) then calls InitInstance once, after every static object of the
// module is constructed and before the module's loader returns, and ExitInstance at unload.
#pragma once

#include "afx/module_state.h"

class AFX_EXPORT CWinApp {
  public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The module's own initialisation. The base class's returns TRUE.
    virtual BOOL InitInstance();
    // Called once when the module unloads. The base class's returns 0.
    virtual int ExitInstance();

    LPCWSTR m_pszAppName;
    HINSTANCE m_hInstance;  // the module that holds the object

  private:
    // The state it registered with, the current one at construction; destruction may run under
    // any state (at process exit, the default one).
    AFX_MODULE_STATE* m_pModuleState;
};

// The current module state's application object, or null.
AFX_EXPORT CWinApp* AfxGetApp();
// The current module state's own module.
AFX_EXPORT HINSTANCE AfxGetInstanceHandle();
// Where the current module state's resources (dialog templates, ...) are looked up: the module
// itself unless a resource module was set in its place.
AFX_EXPORT HINSTANCE AfxGetResourceHandle();
AFX_EXPORT void AfxSetResourceHandle(HINSTANCE resources);
