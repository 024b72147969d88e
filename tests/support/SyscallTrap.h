// SPDX-License-Identifier: ISC
// Whether code makes any system call: it runs in a child process, on a fresh thread whose seccomp
// filter traps every system call but exit_group. For what must never enter the kernel, such as
// the audio path of a plug-in (Linux only).
#pragma once

#include <functional>
#include <string>

namespace testing_support {

struct TrappedRun {
    bool finished = false;  // `work` returned
    long syscall = -1;      // the number of the first system call it made, or -1
    std::string failure;    // how the child ended, when it did not end as it should
};

// Forks; the child starts a thread that installs the filter and calls `work`, which sees the
// child's copy of everything the caller set up before.
TrappedRun RunOnTrappedThread(const std::function<void()>& work);

}  // namespace testing_support
