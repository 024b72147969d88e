// SPDX-License-Identifier: ISC
// The one way in from the host: every exported function is this guard around one call.
#pragma once

#include <afxwin.h>

namespace vibrato {

// Runs `work` with this module's class-library state current (the caller's comes back on every
// way out) and turns any exception into `failure`: nothing thrown inside the plug-in reaches the
// host, which may be written in C. That covers an exception that the host's read callback throws
// into ProcessStream where one run-time serves both (Linux): the call then fails. On Windows the
// DLL carries its own run-time, and such an exception cannot unwind through the DLL's frames at
// all: the host's run-time ends the process (std::terminate) before anything here runs.
template <typename Result, typename Work>
Result EntryPoint(Result failure, Work&& work) noexcept {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

// The same for an entry point without a result.
template <typename Work>
void EntryPoint(Work&& work) noexcept {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    try {
        work();
    } catch (...) {
    }
}

}  // namespace vibrato
