// SPDX-License-Identifier: ISC
// Linked into every module that uses the class library, with hidden visibility, so that each
// module has its own state object and AfxGetStaticModuleState names the module it is called from.
//
// It is also the module's start-up code on ELF, the counterpart of the platform's DLL entry
// point (static_module_state_win32.cpp there): before the
// module's static objects are constructed its state becomes current and learns the module's
// handle, so that an application object registers with this module; once they are all constructed
// the application's InitInstance runs, and the caller's state comes back. The second step relies
// on the order of static construction: it must be the module's last, which holds because this
// object is linked after the module's own code (list afx_module after the module's libraries) and
// constructors without a priority run in link order.
#include "afx/module_state.h"
#include "module_startup.h"

namespace {
constinit AFX_MODULE_STATE moduleState("module");
}  // namespace

__attribute__((visibility("hidden"))) AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return &moduleState;
}

namespace {

AFX_MODULE_STATE* stateBeforeLoad = nullptr;

__attribute__((constructor(101))) void EnterModuleAtLoad() {
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&AfxGetStaticModuleState), &self);
    stateBeforeLoad = afx_startup::EnterModule(AfxGetStaticModuleState(), self);
}

__attribute__((constructor)) void InitInstanceAtLoad() {
    afx_startup::LeaveAfterInitInstance(AfxGetStaticModuleState(), stateBeforeLoad);
}

__attribute__((destructor)) void ExitInstanceAtUnload() {
    afx_startup::ExitInstanceAtUnload(AfxGetStaticModuleState());
}

}  // namespace
