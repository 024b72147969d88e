// SPDX-License-Identifier: ISC
// Linked into every module that uses the class library, so that each module has its own state
// object and AfxGetStaticModuleState names the module it is called from; and the module's
// start-up code on Windows. The C run-time's DLL entry constructs the module's static
// objects and then calls DllMain, so DllMain(DLL_PROCESS_ATTACH) is where InitInstance runs, after
// every static object. The module's state must be current before the first of them (the
// application object registers with the current state): that is a constructor of the highest
// priority, since mingw runs the others in reverse link order and link order proves nothing.
//
// DllMain runs under the loader lock: it does what the start-up requires and nothing else.
#include "afx/module_state.h"
#include "module_startup.h"

namespace {
constinit AFX_MODULE_STATE moduleState("module");
}  // namespace

extern "C" IMAGE_DOS_HEADER __ImageBase;  // the linker's name for this module's own image

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return &moduleState;
}

namespace {

AFX_MODULE_STATE* stateBeforeLoad = nullptr;

__attribute__((constructor(101))) void EnterModuleAtLoad() {
    stateBeforeLoad = afx_startup::EnterModule(AfxGetStaticModuleState(),
                                               reinterpret_cast<HINSTANCE>(&__ImageBase));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        afx_startup::LeaveAfterInitInstance(AfxGetStaticModuleState(), stateBeforeLoad);
    } else if (reason == DLL_PROCESS_DETACH) {
        afx_startup::ExitInstanceAtUnload(AfxGetStaticModuleState());
    }
    return TRUE;
}
