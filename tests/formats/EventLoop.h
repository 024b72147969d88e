// SPDX-License-Identifier: ISC
// The test hosts' event loop, while a plug-in's window is open: the platform's part is what the
// thread must do for a window to draw and answer (EventLoop_win32.cpp, EventLoop_posix.cpp).
#pragma once

#include <functional>

namespace test_hosts {

// Runs this thread's event loop for `milliseconds`, calling `tick` every 10 ms or so (the host's
// timers). On Windows it dispatches the thread's window messages, from which a window there
// draws itself; on Linux there are none to dispatch here, and a DPF window runs on its timers.
void RunEventLoop(int milliseconds, const std::function<void()>& tick);

}  // namespace test_hosts
