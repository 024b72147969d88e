// SPDX-License-Identifier: ISC
#include <chrono>
#include <thread>

#include "EventLoop.h"

namespace test_hosts {

// Calls tick, then sleeps 10 ms, until the steady clock reaches the deadline; with zero or
// negative milliseconds tick never runs.
void RunEventLoop(int milliseconds, const std::function<void()>& tick) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace test_hosts
