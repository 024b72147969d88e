// SPDX-License-Identifier: ISC
#include <windows.h>

#include "EventLoop.h"

namespace test_hosts {

// Empties the thread's message queue, calls tick, then waits, until the deadline.
void RunEventLoop(int milliseconds, const std::function<void()>& tick) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        tick();
        // With no handles given, this wakes after 10 ms or earlier on new input.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace test_hosts
