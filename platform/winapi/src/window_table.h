// SPDX-License-Identifier: ISC
// The window manager's table: every window and window class of the process and every thread's
// message queue, and each thread's focus, capture and key state. Internal to the library.
//
// One lock guards the table. It is never held while a window procedure or the display driver
// runs, so that either may call back into any function of the window manager; each function takes
// what it needs under the lock and calls out after releasing it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "winapi/display.h"
#include "winapi/windowing.h"

namespace winapi::wm {

void OffsetRectBy(RECT& rect, LONG dx, LONG dy);

struct WindowClass {
    std::wstring name;
    ATOM atom = 0;
    WNDPROC proc = nullptr;
    int windowExtraBytes = 0;
    HINSTANCE instance = nullptr;
};

struct Window {
    HWND handle = nullptr;
    std::wstring className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // in the parent's client coordinates
    std::wstring text;
    HWND parent = nullptr;
    std::vector<HWND> children;  // z-order, top first
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    DWORD thread = 0;
    bool destroying = false;
    bool focused = false;
    SIZE dialogBaseUnits{};
};

struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<MSG> messages;
    bool quit = false;
    int quitCode = 0;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel;
    uintptr_t nextHandle = 0x10010;
    std::vector<WindowClass> classes;
    ATOM nextAtom = 0xC000;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::atomic<DisplayDriver*> driver{nullptr};
};

// The one table of the process; it outlives every thread's exit and static teardown.
Registry& registry();

// Thread identifiers of this process, from 1 up.
DWORD NextThreadId();

struct ThreadState {
    DWORD id = NextThreadId();
    HWND focus = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] = {};
    ~ThreadState() {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.queues.erase(id);
    }
};

// The calling thread's state.
ThreadState& threadState();

// The message queue of `thread`, created on first use. Takes the lock.
std::shared_ptr<Queue> QueueOf(DWORD thread);

// Lookups in the table: callers hold the lock.
WindowClass* FindClass(Registry& r, LPCWSTR name);
Window* Find(Registry& r, HWND hwnd);
std::vector<HWND>& SiblingsOf(Registry& r, const Window& w);
bool IsDescendantOrSelf(Registry& r, HWND ancestor, HWND hwnd);

// The window that `hwnd` names, looked up with the lock taken for this object's lifetime. When
// the handle names no window, the object is empty and the calling thread's last error is
// ERROR_INVALID_WINDOW_HANDLE.
class LockedWindow {
  public:
    explicit LockedWindow(HWND hwnd);
    LockedWindow(const LockedWindow&) = delete;
    LockedWindow& operator=(const LockedWindow&) = delete;

    explicit operator bool() const { return window_ != nullptr; }
    Window& operator*() const { return *window_; }
    Window* operator->() const { return window_; }
    // The table, for further lookups under the same lock.
    Registry& table() const { return table_; }

  private:
    Registry& table_;
    std::lock_guard<std::mutex> lock_;
    Window* window_;
};

// Runs `f` on the window under the lock; false (with ERROR_INVALID_WINDOW_HANDLE) when the handle
// names no window.
template <typename F>
bool WithWindow(HWND hwnd, F&& f) {
    LockedWindow window(hwnd);
    if (!window) return false;
    f(*window);
    return true;
}

// True when `hwnd` names a window; false with ERROR_INVALID_WINDOW_HANDLE otherwise.
bool CheckWindow(HWND hwnd);

// The window's procedure, or null when the handle names no window.
WNDPROC ProcOf(HWND hwnd);

// Ends the window and its children: WM_NCDESTROY to each, then out of the table and its
// thread's queue. The destruction path and a creation that WM_NCCREATE refused both end here.
void FreeWindow(HWND hwnd);

}  // namespace winapi::wm
