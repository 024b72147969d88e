// SPDX-License-Identifier: ISC
#include "window_table.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "winapi/lasterror.h"

namespace winapi::wm {
namespace {

std::atomic<DWORD> nextThreadId{1};

bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

}  // namespace

DWORD NextThreadId() {
    return nextThreadId++;
}

void OffsetRectBy(RECT& rect, LONG dx, LONG dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

Registry& registry() {
    static Registry* instance = new Registry;  // outlives every thread's exit and static teardown
    return *instance;
}

ThreadState& threadState() {
    thread_local ThreadState state;
    return state;
}

std::shared_ptr<Queue> QueueOf(DWORD thread) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& queue = r.queues[thread];
    if (!queue) queue = std::make_shared<Queue>();
    return queue;
}

WindowClass* FindClass(Registry& r, LPCWSTR name) {
    for (auto& c : r.classes) {
        if (IS_INTRESOURCE(name) ? c.atom == (ATOM)(ULONG_PTR)name : SameName(c.name, name)) {
            return &c;
        }
    }
    return nullptr;
}

Window* Find(Registry& r, HWND hwnd) {
    auto it = r.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == r.windows.end() ? nullptr : it->second.get();
}

std::vector<HWND>& SiblingsOf(Registry& r, const Window& w) {
    if (w.parent != nullptr) {
        if (Window* parent = Find(r, w.parent)) return parent->children;
    }
    return r.topLevel;
}

bool IsDescendantOrSelf(Registry& r, HWND ancestor, HWND hwnd) {
    for (Window* w = Find(r, hwnd); w != nullptr; w = Find(r, w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

LockedWindow::LockedWindow(HWND hwnd)
    : table_(registry()), lock_(table_.mutex), window_(Find(table_, hwnd)) {
    if (window_ == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
}

bool CheckWindow(HWND hwnd) {
    return static_cast<bool>(LockedWindow(hwnd));
}

WNDPROC ProcOf(HWND hwnd) {
    WNDPROC proc = nullptr;
    WithWindow(hwnd, [&](Window& w) { proc = w.proc; });
    return proc;
}

}  // namespace winapi::wm
