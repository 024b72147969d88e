// SPDX-License-Identifier: ISC
// Module state of the class library.
//
// Every module that uses the class library (the plug-in, a host) owns one AFX_MODULE_STATE. Each
// thread has a current module state; code that enters a module from outside makes that module's
// state current with AFX_MAINTAIN_STATE2 and gets the caller's state back on every way out.
#pragma once

#include <windows.h>

// On Windows the library is linked into each module that uses it, so nothing is exported.
#if defined(AFX_BUILDING_LIBRARY) && !defined(_WIN32)
#define AFX_EXPORT __attribute__((visibility("default")))
#else
#define AFX_EXPORT
#endif

class CWinApp;

// What the class library keeps per module. It holds no per-thread data: the current-state
// pointer is per thread, the state object is per module.
class AFX_EXPORT AFX_MODULE_STATE {
  public:
    // Constant: a module's state exists before any of the module's code runs, so that taking it
    // costs an entry point no check of a first use.
    constexpr explicit AFX_MODULE_STATE(const char* moduleName) : m_moduleName(moduleName) {}
    AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
    AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

    const char* m_moduleName;             // for diagnostics only
    CWinApp* m_pCurrentWinApp = nullptr;  // the module's application object, once constructed
    HINSTANCE m_hCurrentInstanceHandle = nullptr;  // the module itself
    HINSTANCE m_hCurrentResourceHandle = nullptr;  // where the module's resources are looked up
};

// The calling thread's current module state. A thread that never entered a module sees the
// process's default state, never null.
AFX_EXPORT AFX_MODULE_STATE* AfxGetModuleState();

// Makes `state` current on the calling thread and returns the previous one. Null restores the
// process's default state.
AFX_EXPORT AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// The state of the module that calls it: each module links its own copy of this function (the
// afx_module static library, hidden from other modules), so the result names the caller's module.
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Makes a module's state current for the lifetime of the guard and restores the caller's state on
// destruction, that is on every return and when an exception passes through. Guards nest.
class AFX_EXPORT AFX_MAINTAIN_STATE2 {
  public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* newState);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

  private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)
