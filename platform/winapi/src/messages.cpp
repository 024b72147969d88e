// SPDX-License-Identifier: ISC
// Messages: sending, each thread's queue of posted messages, the message loop's functions and the
// default window procedure.
#include <algorithm>
#include <cwchar>
#include <mutex>
#include <optional>

#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_manager.h"
#include "window_table.h"

namespace winapi::wm {
namespace {

// Takes the first message of the calling thread's queue that passes the filter.
std::optional<MSG> TakeMessage(Queue& queue, HWND hwnd, UINT filterMin, UINT filterMax,
                               bool remove) {
    auto matches = [&](const MSG& m) {
        if (hwnd == reinterpret_cast<HWND>(-1) && m.hwnd != nullptr) return false;
        if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(-1) && m.hwnd != hwnd) return false;
        if (filterMin == 0 && filterMax == 0) return true;
        return m.message >= filterMin && m.message <= filterMax;
    };
    auto it = std::find_if(queue.messages.begin(), queue.messages.end(), matches);
    if (it != queue.messages.end()) {
        MSG m = *it;
        if (remove) queue.messages.erase(it);
        return m;
    }
    if (queue.quit &&
        ((filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
        if (remove) queue.quit = false;
        return MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, 0, {}};
    }
    return std::nullopt;
}

void NoteKeys(const MSG& m) {
    if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP) && m.wParam < 256) {
        threadState().keys[m.wParam] = m.message == WM_KEYDOWN ? 0x80 : 0;
    }
}

bool CheckFilterWindow(HWND hwnd) {
    if (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(-1)) return true;
    return IsWindow(hwnd) != FALSE;
}

}  // namespace
}  // namespace winapi::wm

using namespace winapi;
using namespace winapi::wm;

extern "C" {

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
                WithWindow(hwnd, [&](Window& w) { w.text = cs->lpszName; });
            }
            return TRUE;
        }
        case WM_SETTEXT: {
            auto* text = reinterpret_cast<LPCWSTR>(lParam);
            if (!WithWindow(hwnd, [&](Window& w) { w.text = text != nullptr ? text : L""; })) {
                return FALSE;
            }
            NotifyDisplay(hwnd, DisplayChange::TextChanged);
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (buffer == nullptr || wParam == 0) return 0;
            std::wstring text = WindowTextOf(hwnd);
            size_t n = std::min(text.size(), static_cast<size_t>(wParam - 1));
            std::wmemcpy(buffer, text.data(), n);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(WindowTextOf(hwnd).size());
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        default:
            return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = ProcOf(hwnd);
    return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD thread = threadState().id;
    if (hwnd != nullptr && !WithWindow(hwnd, [&](Window& w) { thread = w.thread; })) return FALSE;
    auto queue = QueueOf(thread);
    {
        std::lock_guard lock(queue->mutex);
        queue->messages.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    }
    queue->ready.notify_all();
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    auto queue = QueueOf(threadState().id);
    {
        std::lock_guard lock(queue->mutex);
        queue->quit = true;
        queue->quitCode = exitCode;
    }
    queue->ready.notify_all();
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (msg == nullptr || !CheckFilterWindow(hwnd)) {
        SetLastError(msg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto queue = QueueOf(threadState().id);
    std::optional<MSG> taken;
    {
        std::unique_lock lock(queue->mutex);
        queue->ready.wait(lock, [&] {
            taken = TakeMessage(*queue, hwnd, filterMin, filterMax, true);
            return taken.has_value();
        });
    }
    *msg = *taken;
    NoteKeys(*msg);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (msg == nullptr || !CheckFilterWindow(hwnd)) return FALSE;
    auto queue = QueueOf(threadState().id);
    std::optional<MSG> taken;
    {
        std::lock_guard lock(queue->mutex);
        taken = TakeMessage(*queue, hwnd, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0);
    }
    if (!taken) return FALSE;
    *msg = *taken;
    if (removeMessage & PM_REMOVE) NoteKeys(*msg);
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

SHORT WINAPI GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return (threadState().keys[virtualKey] & 0x80) != 0 ? static_cast<SHORT>(0x8000) : 0;
}

}  // extern "C"
