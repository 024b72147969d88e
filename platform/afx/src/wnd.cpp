// SPDX-License-Identifier: ISC
// CWnd: the maps between windows and objects, message routing, and window functions.
#include "afx/wnd.h"

#if defined(__ELF__)
#include <pthread.h>
#endif

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "afx/controls.h"
#include "wnd_internal.h"

namespace {

struct PermanentMap {
    std::mutex mutex;
    std::unordered_map<HWND, CWnd*> objects;
};

PermanentMap& permanent() {
    static PermanentMap* map = new PermanentMap;  // outlives every static object that uses it
    return *map;
}

// Temporary objects for windows that have no permanent one, per thread as on the platform.
// Handles are never reused, so an entry stays right until its window is gone and is purged then.
struct TemporaryMaps {
    std::unordered_map<HWND, std::unique_ptr<CWnd>> windows;
    std::unordered_map<HWND, std::unique_ptr<CScrollBar>> scrollBars;
};

#if defined(__ELF__)
// Made on a thread's first use and deleted when the thread ends. A thread-local object with a
// destructor would have the C library register that destructor on first use, and when that
// registration runs out of memory the library ends the process; a key's destructor needs no
// registration, and making the maps can fail with an exception that the caller handles.
class TemporaryMapsKey {
  public:
    TemporaryMapsKey() {
        pthread_key_create(&key_, [](void* maps) { delete static_cast<TemporaryMaps*>(maps); });
    }
    // A key's destructor does not run for the thread that ends the process or unloads the
    // library: that thread's maps go here, as a thread-local object's would.
    ~TemporaryMapsKey() {
        delete maps_;
        maps_ = nullptr;
        pthread_setspecific(key_, nullptr);
    }
    TemporaryMaps& ThisThreads() {
        if (maps_ == nullptr) {
            auto made = std::make_unique<TemporaryMaps>();
            if (pthread_setspecific(key_, made.get()) != 0) throw std::bad_alloc();
            maps_ = made.release();
        }
        return *maps_;
    }

  private:
    pthread_key_t key_;
    static thread_local TemporaryMaps* maps_;
};
thread_local TemporaryMaps* TemporaryMapsKey::maps_ = nullptr;

TemporaryMaps& temporaries() {
    static TemporaryMapsKey key;
    return key.ThisThreads();
}
#else
// Made on a thread's first use, held in a fiber-local slot whose callback deletes them when the
// thread ends. A thread-local object with a destructor is no choice in a DLL that carries its own
// C++ run-time: a thread that outlives the DLL's unloading then runs that destructor's
// registration at its end, and the process hangs. FlsFree at unload runs the callback for every
// thread that still holds maps.
void WINAPI DeleteTemporaryMaps(void* maps) {
    delete static_cast<TemporaryMaps*>(maps);
}

class TemporaryMapsKey {
  public:
    TemporaryMapsKey() : slot_(FlsAlloc(&DeleteTemporaryMaps)) {}
    ~TemporaryMapsKey() {
        if (slot_ != FLS_OUT_OF_INDEXES) FlsFree(slot_);
    }
    TemporaryMaps& ThisThreads() {
        if (slot_ == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
        if (auto* maps = static_cast<TemporaryMaps*>(FlsGetValue(slot_))) return *maps;
        auto made = std::make_unique<TemporaryMaps>();
        if (!FlsSetValue(slot_, made.get())) throw std::bad_alloc();
        return *made.release();
    }

  private:
    DWORD slot_;
};

TemporaryMaps& temporaries() {
    static TemporaryMapsKey key;
    return key.ThisThreads();
}
#endif

void PurgeTemporaries() {
    auto& maps = temporaries();
    std::erase_if(maps.windows, [](const auto& entry) { return !IsWindow(entry.first); });
    std::erase_if(maps.scrollBars, [](const auto& entry) { return !IsWindow(entry.first); });
}

// The scroll bar object for a WM_HSCROLL or WM_VSCROLL handler: the permanent object when that is
// a CScrollBar, otherwise a temporary CScrollBar for the sending control.
CScrollBar* ScrollBarFor(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    if (auto* bar = dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(hwnd))) return bar;
    auto& slot = temporaries().scrollBars[hwnd];
    if (!slot) {
        slot = std::make_unique<CScrollBar>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

struct CurrentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
thread_local CurrentMessage currentMessage;
thread_local CWnd* waitingForWindow = nullptr;

const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT msg) {
    for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage == msg) return e;
        }
    }
    return nullptr;
}

}  // namespace

namespace afx_internal {

void HookWindowCreate(CWnd* wnd) {
    waitingForWindow = wnd;
}

CWnd* UnhookWindowCreate() {
    CWnd* wnd = waitingForWindow;
    waitingForWindow = nullptr;
    return wnd;
}

void AttachWaiting(HWND hwnd) {
    if (waitingForWindow == nullptr || CWnd::FromHandlePermanent(hwnd) != nullptr) return;
    CWnd* wnd = UnhookWindowCreate();
    wnd->SubclassWindow(hwnd);
}

}  // namespace afx_internal

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, {}}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// The system calls it from its message dispatch, which no exception may cross. A handler's
// exception (memory running out) leaves the window in a state nobody knows: the message gets the
// result that refuses it (-1 for WM_CREATE, 0 otherwise) and the window is destroyed, which a
// creation in progress reports as its failure. The window's end still runs in full.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd == nullptr) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    AFX_MAINTAIN_STATE2 moduleState(wnd->m_pModuleState);
    CurrentMessage saved = currentMessage;
    currentMessage = {hwnd, msg, wParam, lParam};
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(msg, wParam, lParam);
    } catch (...) {
        result = msg == WM_CREATE ? -1 : 0;
        if (msg != WM_DESTROY && msg != WM_NCDESTROY) ::DestroyWindow(hwnd);
    }
    // The handler may have deleted the object; only the map says whether it still exists.
    if (msg == WM_NCDESTROY) {
        if (CWnd* still = CWnd::FromHandlePermanent(hwnd)) {
            still->UnsubclassWindow();
            still->PostNcDestroy();
        }
        try {
            PurgeTemporaries();
        } catch (...) {  // the maps could not be made; there is nothing in them to purge
        }
    }
    currentMessage = saved;
    return result;
}

CWnd::~CWnd() {
    if (m_hWnd == nullptr || FromHandlePermanent(m_hWnd) != this) return;
    // Detached before the window goes, so that none of its messages reaches this object.
    HWND hwnd = UnsubclassWindow();
    if (IsWindow(hwnd)) ::DestroyWindow(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    PermanentMap& map = permanent();
    std::lock_guard lock(map.mutex);
    auto it = map.objects.find(hwnd);
    return it != map.objects.end() ? it->second : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
    auto& slot = temporaries().windows[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND hwnd) {
    if (hwnd == nullptr || m_hWnd != nullptr || !IsWindow(hwnd)) return FALSE;
    PermanentMap& map = permanent();
    std::lock_guard lock(map.mutex);
    if (!map.objects.emplace(hwnd, this).second) return FALSE;
    m_hWnd = hwnd;
    m_pModuleState = AfxGetModuleState();
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) {
        PermanentMap& map = permanent();
        std::lock_guard lock(map.mutex);
        auto it = map.objects.find(hwnd);
        if (it != map.objects.end() && it->second == this) map.objects.erase(it);
    }
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (parent == nullptr) return FALSE;
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control != nullptr && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd != nullptr && m_pfnSuper != nullptr &&
        GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&AfxWndProc)) {
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    if (m_hWnd != nullptr) return FALSE;
    HWND hwnd = ::CreateWindowExW(
        exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, param);
    return hwnd != nullptr && SubclassWindow(hwnd);
}

BOOL CWnd::DestroyWindow() {
    // The object may delete itself while its window goes, so nothing of it is read afterwards.
    HWND hwnd = m_hWnd;
    return hwnd != nullptr && ::DestroyWindow(hwnd);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(msg, wParam, lParam, &result)) result = DefWindowProc(msg, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), msg);
    if (entry == nullptr) return FALSE;
    LRESULT r = 0;
    // Nothing of the object is touched after the handler: it may have deleted itself.
    switch (entry->nSig) {
        case AfxSig_vv:
            (this->*entry->handler.pfn_vv)();
            break;
        case AfxSig_vwwW:
            (this->*entry->handler.pfn_vwwW)(LOWORD(wParam), HIWORD(wParam),
                                             ScrollBarFor(reinterpret_cast<HWND>(lParam)));
            break;
        case AfxSig_lwl:
            r = (this->*entry->handler.pfn_lwl)(wParam, lParam);
            break;
        default:
            return FALSE;
    }
    if (result != nullptr) *result = r;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr) return CallWindowProcW(m_pfnSuper, m_hWnd, msg, wParam, lParam);
    // The API's function, which the member (DefWindowProcW under the platform's macros) hides.
    return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::Default() {
    const CurrentMessage& m = currentMessage;
    return DefWindowProc(m.msg, m.wParam, m.lParam);
}

void CWnd::PostNcDestroy() {}
void CWnd::PreSubclassWindow() {}
void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
void CWnd::SetWindowText(LPCWSTR text) {
    ::SetWindowTextW(m_hWnd, text);
}

int CWnd::GetWindowText(LPWSTR buffer, int bufferChars) const {
    return ::GetWindowTextW(m_hWnd, buffer, bufferChars);
}

void CWnd::GetWindowText(CString& text) const {
    int length = GetWindowTextLength();
    ::GetWindowTextW(m_hWnd, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthW(m_hWnd);
}
BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}
void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageW(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}
