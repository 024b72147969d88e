// SPDX-License-Identifier: ISC
#include "afx/module_state.h"

namespace {
constinit AFX_MODULE_STATE processDefaultState("process");
// Every entry point of a module sets this, ProcessStream on the audio thread included, so a
// thread's first use must not allocate. A library loaded later (dlopen) gets its thread-local
// storage allocated lazily, on each thread's first access, unless it sits in the static block
// that every thread is created with: the initial-exec model puts it there.
#if defined(__ELF__)
#define AFX_STATIC_TLS __attribute__((tls_model("initial-exec")))
#else
#define AFX_STATIC_TLS
#endif
thread_local AFX_MODULE_STATE* currentState AFX_STATIC_TLS = nullptr;
}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() {
    return currentState != nullptr ? currentState : &processDefaultState;
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    currentState = state;
    return previous;
}

// The guard keeps the thread's pointer as it found it, null for the default state, and puts it
// back: every call of an entry point passes through a guard, the audio thread's among them, and
// this way it costs a load and two stores of the thread's pointer, with no call of the exported
// functions (which a shared library calls through its symbol table).
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* newState)
    : m_pPrevModuleState(currentState) {
    currentState = newState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
    currentState = m_pPrevModuleState;
}
