// SPDX-License-Identifier: ISC
// Creation and destruction of windows: the creation messages, the destruction of a window with
// its children (WM_DESTROY from the top down, WM_NCDESTROY from the bottom up) and the focus and
// capture that a destroyed window takes with it.
#include <algorithm>
#include <memory>
#include <vector>

#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_manager.h"
#include "window_table.h"

namespace winapi::wm {
namespace {

constexpr DWORD kErrorChildWithoutParent = 1406;

void SendDestroy(HWND hwnd) {
    bool already = true;
    WithWindow(hwnd, [&](Window& w) {
        already = w.destroying;
        w.destroying = true;
    });
    if (already) return;
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    WithWindow(hwnd, [&](Window& w) { children = w.children; });
    for (HWND child : children) SendDestroy(child);
}

}  // namespace

void FreeWindow(HWND hwnd) {
    std::vector<HWND> children;
    if (!WithWindow(hwnd, [&](Window& w) {
            w.destroying = true;
            children = w.children;
        })) {
        return;
    }
    for (HWND child : children) FreeWindow(child);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);

    Registry& r = registry();
    DWORD thread = 0;
    {
        std::lock_guard lock(r.mutex);
        Window* w = Find(r, hwnd);
        if (w == nullptr) return;
        auto& siblings = SiblingsOf(r, *w);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
        thread = w->thread;
        r.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    auto queue = QueueOf(thread);
    {
        std::lock_guard lock(queue->mutex);
        std::erase_if(queue->messages, [&](const MSG& m) { return m.hwnd == hwnd; });
    }
    NotifyDisplay(hwnd, DisplayChange::Destroyed);
}

}  // namespace winapi::wm

using namespace winapi;
using namespace winapi::wm;

extern "C" {

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    Registry& r = registry();
    auto window = std::make_shared<Window>();
    HWND hwnd = nullptr;
    {
        std::lock_guard lock(r.mutex);
        WindowClass* c = className != nullptr ? FindClass(r, className) : nullptr;
        if (c == nullptr) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parentWindow = parent != nullptr ? Find(r, parent) : nullptr;
        if (parent != nullptr && parentWindow == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((style & WS_CHILD) != 0 && parentWindow == nullptr) {
            SetLastError(kErrorChildWithoutParent);
            return nullptr;
        }
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
        hwnd = reinterpret_cast<HWND>(r.nextHandle);
        r.nextHandle += 2;
        window->handle = hwnd;
        window->className = c->name;
        window->proc = c->proc;
        window->style = style;
        window->exStyle = exStyle;
        window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        window->parent = parentWindow != nullptr ? parent : nullptr;
        window->id = (style & WS_CHILD) != 0 ? reinterpret_cast<LONG_PTR>(menu) : 0;
        window->instance = instance;
        window->extra.assign(static_cast<size_t>(c->windowExtraBytes), 0);
        window->thread = threadState().id;
        r.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), window);
        (parentWindow != nullptr ? parentWindow->children : r.topLevel).push_back(hwnd);
    }

    CREATESTRUCTW cs{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        FreeWindow(hwnd);
        return nullptr;
    }
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;  // destroyed by its own creation messages
    NotifyDisplay(hwnd, DisplayChange::Created);
    return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    bool already = false;
    HWND lostFocus = nullptr;
    HWND lostCapture = nullptr;
    bool wasVisible = false;
    ThreadState& ts = threadState();
    {
        LockedWindow w(hwnd);
        if (!w) return FALSE;
        Registry& r = w.table();
        already = w->destroying;
        if (!already) {
            wasVisible = (w->style & WS_VISIBLE) != 0;
            w->style &= ~WS_VISIBLE;
            if (ts.focus != nullptr && IsDescendantOrSelf(r, hwnd, ts.focus)) {
                if (Window* f = Find(r, ts.focus)) f->focused = false;
                lostFocus = ts.focus;
                ts.focus = nullptr;
            }
            if (ts.capture != nullptr && IsDescendantOrSelf(r, hwnd, ts.capture)) {
                lostCapture = ts.capture;
                ts.capture = nullptr;
            }
        }
    }
    if (already) return TRUE;
    if (wasVisible) NotifyDisplay(hwnd, DisplayChange::Shown);
    if (lostFocus != nullptr) NotifyDisplay(lostFocus, DisplayChange::FocusChanged);
    if (lostCapture != nullptr) SendMessageW(lostCapture, WM_CAPTURECHANGED, 0, 0);
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return Find(r, hwnd) != nullptr;
}

}  // extern "C"
