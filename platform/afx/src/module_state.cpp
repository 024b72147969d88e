#include "afx/module_state.h"

namespace {
AFX_MODULE_STATE& ProcessDefaultState() {
    static AFX_MODULE_STATE state("process");
    return state;
}
thread_local AFX_MODULE_STATE* currentState = nullptr;
}  // namespace

AFX_MODULE_STATE::AFX_MODULE_STATE(const char* moduleName) : m_moduleName(moduleName) {}

AFX_MODULE_STATE* AfxGetModuleState() {
    return currentState != nullptr ? currentState : &ProcessDefaultState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    currentState = state;
    return previous;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* newState)
    : m_pPrevModuleState(AfxSetModuleState(newState)) {}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
    AfxSetModuleState(m_pPrevModuleState);
}
