// SPDX-License-Identifier: ISC
// The steps of a module's start-up and shutdown that every platform shares. Each platform's
// static_module_state_*.cpp finds the module's handle its own way and calls these at the moments
// its loader offers: before the module's static objects, after all of them, and at unload.
#pragma once

#include "afx/module_state.h"
#include "afx/winapp.h"

namespace afx_startup {

// Makes `state` the current one, knowing the module's handle `self` for its instance and
// resources, so that the static objects (the application object among them) register with it.
// Returns the state that was current before, for LeaveAfterInitInstance.
inline AFX_MODULE_STATE* EnterModule(AFX_MODULE_STATE* state, HINSTANCE self) {
    state->m_hCurrentInstanceHandle = self;
    state->m_hCurrentResourceHandle = self;
    return AfxSetModuleState(state);
}

// Runs the application's InitInstance, once every static object exists, and makes `before`
// current again.
inline void LeaveAfterInitInstance(AFX_MODULE_STATE* state, AFX_MODULE_STATE* before) {
    if (CWinApp* app = state->m_pCurrentWinApp) app->InitInstance();
    AfxSetModuleState(before);
}

// Runs the application's ExitInstance under the module's state, as the module unloads.
inline void ExitInstanceAtUnload(AFX_MODULE_STATE* state) {
    AFX_MAINTAIN_STATE2 guard(state);
    if (CWinApp* app = state->m_pCurrentWinApp) app->ExitInstance();
}

}  // namespace afx_startup
