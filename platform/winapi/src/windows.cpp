// Windows, window classes, message queues, focus and capture.
//
// One table holds every window of the process under one lock. The lock is never held while a
// window procedure or the display driver runs, so that either may call back into any function
// here; each function takes what it needs under the lock and calls out after releasing it.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "winapi/dialogs.h"
#include "winapi/display.h"
#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_manager.h"

namespace winapi {
namespace {

constexpr DWORD kErrorInvalidIndex = 1413;
constexpr DWORD kErrorChildWithoutParent = 1406;

void OffsetRectBy(RECT& rect, LONG dx, LONG dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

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

Registry& registry() {
    static Registry* instance = new Registry;  // outlives every thread's exit and static teardown
    return *instance;
}

std::atomic<DWORD> nextThreadId{1};

struct ThreadState {
    DWORD id = nextThreadId++;
    HWND focus = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] = {};
    ~ThreadState() {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.queues.erase(id);
    }
};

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

bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// Callers hold the lock.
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

// Runs `f` on the window under the lock; false (with ERROR_INVALID_WINDOW_HANDLE) when the handle
// names no window.
template <typename F>
bool WithWindow(HWND hwnd, F&& f) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Window* w = Find(r, hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    f(*w);
    return true;
}

WNDPROC ProcOf(HWND hwnd) {
    WNDPROC proc = nullptr;
    WithWindow(hwnd, [&](Window& w) { proc = w.proc; });
    return proc;
}

bool IsDescendantOrSelf(Registry& r, HWND ancestor, HWND hwnd) {
    for (Window* w = Find(r, hwnd); w != nullptr; w = Find(r, w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

LONG_PTR* ExtraSlot(Window& w, int index) {
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) {
        return nullptr;
    }
    return reinterpret_cast<LONG_PTR*>(w.extra.data() + index);
}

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

bool ApplyPosition(HWND hwnd, std::optional<POINT> position, std::optional<SIZE> size) {
    RECT before{}, after{};
    if (!WithWindow(hwnd, [&](Window& w) {
            before = w.rect;
            if (position) {
                OffsetRectBy(w.rect, position->x - w.rect.left, position->y - w.rect.top);
            }
            if (size) {
                w.rect.right = w.rect.left + size->cx;
                w.rect.bottom = w.rect.top + size->cy;
            }
            after = w.rect;
        })) {
        return false;
    }
    bool moved = before.left != after.left || before.top != after.top;
    bool sized = before.right - before.left != after.right - after.left ||
                 before.bottom - before.top != after.bottom - after.top;
    if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    if (sized) {
        SendMessageW(hwnd, WM_SIZE, 0,
                     MAKELPARAM(after.right - after.left, after.bottom - after.top));
    }
    if (moved || sized) NotifyDisplay(hwnd, DisplayChange::Moved);
    return true;
}

}  // namespace

void NotifyDisplay(HWND hwnd, DisplayChange change) {
    if (DisplayDriver* driver = registry().driver.load()) driver->WindowChanged(hwnd, change);
}

void SetDialogBaseUnits(HWND dialog, SIZE units) {
    WithWindow(dialog, [&](Window& w) { w.dialogBaseUnits = units; });
}

SIZE DialogBaseUnitsOf(HWND dialog) {
    SIZE units{};
    WithWindow(dialog, [&](Window& w) { units = w.dialogBaseUnits; });
    return units;
}

std::wstring WindowTextOf(HWND hwnd) {
    std::wstring text;
    WithWindow(hwnd, [&](Window& w) { text = w.text; });
    return text;
}

void RegisterSystemClass(LPCWSTR name, WNDPROC proc, int windowExtraBytes, ATOM atom) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.push_back({name, atom != 0 ? atom : r.nextAtom++, proc, windowExtraBytes, nullptr});
}

DisplayDriver* SetDisplayDriver(DisplayDriver* driver) {
    return registry().driver.exchange(driver);
}

std::vector<DisplayWindow> SnapshotWindows(HWND root) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<DisplayWindow> out;
    auto visit = [&](auto&& self, HWND hwnd, int depth, POINT origin, bool parentVisible) -> void {
        Window* w = Find(r, hwnd);
        if (w == nullptr) return;
        DisplayWindow d;
        d.hwnd = hwnd;
        d.parent = w->parent;
        d.depth = depth;
        d.className = w->className;
        d.text = w->text;
        d.screenRect = w->rect;
        OffsetRectBy(d.screenRect, origin.x, origin.y);
        d.style = w->style;
        d.exStyle = w->exStyle;
        d.id = static_cast<int>(w->id);
        d.visible = parentVisible && (w->style & WS_VISIBLE) != 0;
        d.focused = w->focused;
        out.push_back(d);
        POINT inner{d.screenRect.left, d.screenRect.top};
        for (HWND child : std::vector<HWND>(w->children)) {
            self(self, child, depth + 1, inner, d.visible);
        }
    };
    if (root != nullptr) {
        Window* w = Find(r, root);
        if (w == nullptr) return out;
        POINT origin{};
        bool visible = true;
        for (Window* a = Find(r, w->parent); a != nullptr; a = Find(r, a->parent)) {
            origin.x += a->rect.left;
            origin.y += a->rect.top;
            visible = visible && (a->style & WS_VISIBLE) != 0;
        }
        int depth = 0;
        for (Window* a = Find(r, w->parent); a != nullptr; a = Find(r, a->parent)) ++depth;
        visit(visit, root, depth, origin, visible);
    } else {
        for (HWND top : std::vector<HWND>(r.topLevel)) visit(visit, top, 0, POINT{}, true);
    }
    return out;
}

}  // namespace winapi

using namespace winapi;

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
        wc->lpszClassName[0] == 0 || wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (FindClass(r, wc->lpszClassName) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ATOM atom = r.nextAtom++;
    r.classes.push_back({wc->lpszClassName, atom, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance});
    return atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    WindowClass* c = className != nullptr ? FindClass(r, className) : nullptr;
    if (c == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    r.classes.erase(r.classes.begin() + (c - r.classes.data()));
    return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferChars) {
    std::wstring name;
    if (!WithWindow(hwnd, [&](Window& w) { name = w.className; })) return 0;
    if (buffer == nullptr || bufferChars <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    size_t n = std::min(name.size(), static_cast<size_t>(bufferChars - 1));
    std::wmemcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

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
    Registry& r = registry();
    bool already = false;
    HWND lostFocus = nullptr;
    HWND lostCapture = nullptr;
    bool wasVisible = false;
    ThreadState& ts = threadState();
    {
        std::lock_guard lock(r.mutex);
        Window* w = Find(r, hwnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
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

HWND WINAPI GetParent(HWND hwnd) {
    HWND parent = nullptr;
    WithWindow(hwnd, [&](Window& w) { parent = w.parent; });
    return parent;
}

HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Window* w = Find(r, hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    const auto& siblings = SiblingsOf(r, *w);
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return it + 1 < siblings.end() ? *(it + 1) : nullptr;
        case GW_HWNDPREV:
            return it != siblings.begin() ? *(it - 1) : nullptr;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Window* w = Find(r, hwnd);
    return w != nullptr && w->parent != nullptr && IsDescendantOrSelf(r, parent, w->parent);
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    int id = 0;
    WithWindow(hwnd, [&](Window& w) { id = static_cast<int>(w.id); });
    return id;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Window* w = Find(r, dialog);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND child : w->children) {
        if (Window* c = Find(r, child); c != nullptr && static_cast<int>(c->id) == id) return child;
    }
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int bufferChars) {
    if (buffer == nullptr || bufferChars <= 0) return 0;
    buffer[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferChars),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    bool before = false;
    if (!WithWindow(hwnd, [&](Window& w) { before = (w.style & WS_VISIBLE) != 0; })) return FALSE;
    bool after = command != SW_HIDE;
    if (before != after) {
        SendMessageW(hwnd, WM_SHOWWINDOW, after ? TRUE : FALSE, 0);
        WithWindow(hwnd, [&](Window& w) {
            w.style = after ? (w.style | WS_VISIBLE) : (w.style & ~WS_VISIBLE);
        });
        NotifyDisplay(hwnd, DisplayChange::Shown);
    }
    return before ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Window* w = Find(r, hwnd);
    if (w == nullptr) return FALSE;
    for (; w != nullptr; w = Find(r, w->parent)) {
        if ((w->style & WS_VISIBLE) == 0) return FALSE;
    }
    return TRUE;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    if (!WithWindow(hwnd, [&](Window& w) { wasDisabled = (w.style & WS_DISABLED) != 0; })) {
        return FALSE;
    }
    if (wasDisabled == (enable != FALSE)) {
        WithWindow(hwnd, [&](Window& w) {
            w.style = enable ? (w.style & ~WS_DISABLED) : (w.style | WS_DISABLED);
        });
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        NotifyDisplay(hwnd, DisplayChange::StateChanged);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    bool enabled = false;
    WithWindow(hwnd, [&](Window& w) { enabled = (w.style & WS_DISABLED) == 0; });
    return enabled ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return ApplyPosition(hwnd, POINT{x, y}, SIZE{std::max(width, 0), std::max(height, 0)});
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) {
    std::optional<POINT> position;
    std::optional<SIZE> size;
    if ((flags & SWP_NOMOVE) == 0) position = POINT{x, y};
    if ((flags & SWP_NOSIZE) == 0) size = SIZE{std::max(width, 0), std::max(height, 0)};
    if (!ApplyPosition(hwnd, position, size)) return FALSE;
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    if (rect == nullptr) return FALSE;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Window* w = Find(r, hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    for (Window* a = Find(r, w->parent); a != nullptr; a = Find(r, a->parent)) {
        OffsetRectBy(*rect, a->rect.left, a->rect.top);
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    if (rect == nullptr) return FALSE;
    return WithWindow(hwnd, [&](Window& w) {
        *rect = {0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    });
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    LONG_PTR value = 0;
    bool known = true;
    if (!WithWindow(hwnd, [&](Window& w) {
            switch (index) {
                case GWLP_WNDPROC:
                    value = reinterpret_cast<LONG_PTR>(w.proc);
                    break;
                case GWLP_HINSTANCE:
                    value = reinterpret_cast<LONG_PTR>(w.instance);
                    break;
                case GWLP_HWNDPARENT:
                    value = reinterpret_cast<LONG_PTR>(w.parent);
                    break;
                case GWLP_ID:
                    value = w.id;
                    break;
                case GWL_STYLE:
                    value = static_cast<LONG>(w.style);
                    break;
                case GWL_EXSTYLE:
                    value = static_cast<LONG>(w.exStyle);
                    break;
                case GWLP_USERDATA:
                    value = w.userData;
                    break;
                default:
                    if (LONG_PTR* slot = ExtraSlot(w, index)) {
                        std::memcpy(&value, slot, sizeof value);
                    } else {
                        known = false;
                    }
            }
        })) {
        return 0;
    }
    if (!known) SetLastError(kErrorInvalidIndex);
    return value;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR previous = 0;
    bool known = true;
    bool visibilityChanged = false;
    if (!WithWindow(hwnd, [&](Window& w) {
            switch (index) {
                case GWLP_WNDPROC:
                    previous = reinterpret_cast<LONG_PTR>(w.proc);
                    if (value != 0) w.proc = reinterpret_cast<WNDPROC>(value);
                    break;
                case GWLP_HINSTANCE:
                    previous = reinterpret_cast<LONG_PTR>(w.instance);
                    w.instance = reinterpret_cast<HINSTANCE>(value);
                    break;
                case GWLP_ID:
                    previous = w.id;
                    w.id = value;
                    break;
                case GWL_STYLE:
                    previous = static_cast<LONG>(w.style);
                    visibilityChanged = ((w.style ^ static_cast<DWORD>(value)) & WS_VISIBLE) != 0;
                    w.style = static_cast<DWORD>(value);
                    break;
                case GWL_EXSTYLE:
                    previous = static_cast<LONG>(w.exStyle);
                    w.exStyle = static_cast<DWORD>(value);
                    break;
                case GWLP_USERDATA:
                    previous = w.userData;
                    w.userData = value;
                    break;
                default:
                    if (LONG_PTR* slot = ExtraSlot(w, index)) {
                        std::memcpy(&previous, slot, sizeof previous);
                        std::memcpy(slot, &value, sizeof value);
                    } else {
                        known = false;
                    }
            }
        })) {
        return 0;
    }
    if (!known) SetLastError(kErrorInvalidIndex);
    if (visibilityChanged) NotifyDisplay(hwnd, DisplayChange::Shown);
    return previous;
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

HWND WINAPI SetFocus(HWND hwnd) {
    ThreadState& ts = threadState();
    HWND previous = ts.focus;
    if (hwnd == previous) return previous;
    if (hwnd != nullptr && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (previous != nullptr) {
        WithWindow(previous, [](Window& w) { w.focused = false; });
        ts.focus = nullptr;
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        NotifyDisplay(previous, DisplayChange::FocusChanged);
    }
    if (hwnd != nullptr && IsWindow(hwnd)) {
        WithWindow(hwnd, [](Window& w) { w.focused = true; });
        ts.focus = hwnd;
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
        NotifyDisplay(hwnd, DisplayChange::FocusChanged);
    }
    return previous;
}

HWND WINAPI GetFocus(void) {
    return threadState().focus;
}

HWND WINAPI SetCapture(HWND hwnd) {
    ThreadState& ts = threadState();
    HWND previous = ts.capture;
    ts.capture = IsWindow(hwnd) ? hwnd : nullptr;
    if (previous != nullptr && previous != ts.capture) {
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(ts.capture));
    }
    return previous;
}

BOOL WINAPI ReleaseCapture(void) {
    ThreadState& ts = threadState();
    HWND previous = ts.capture;
    ts.capture = nullptr;
    if (previous != nullptr) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    return threadState().capture;
}

}  // extern "C"
