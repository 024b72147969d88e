// SPDX-License-Identifier: ISC
#include "host/MutedStandardError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace host {

namespace {
std::mutex muting;
int holders = 0;     // guarded by `muting`
int original = -1;   // a copy of descriptor 2 while muted, -1 when 2 was closed
bool muted = false;  // whether descriptor 2 is /dev/null now
}  // namespace

MutedStandardError::MutedStandardError() {
    const std::lock_guard lock(muting);
    if (holders++ > 0) return;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    std::fflush(stderr);
    original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // Without a copy the original cannot come back, unless there was none (2 was closed).
    if (original >= 0 || errno == EBADF) muted = dup2(null, STDERR_FILENO) == STDERR_FILENO;
    close(null);
    if (!muted && original >= 0) {
        close(original);
        original = -1;
    }
}

MutedStandardError::~MutedStandardError() {
    const std::lock_guard lock(muting);
    if (--holders > 0 || !muted) return;
    if (original >= 0) {
        dup2(original, STDERR_FILENO);
        close(original);
    } else {
        close(STDERR_FILENO);
    }
    original = -1;
    muted = false;
}

}  // namespace host
