// SPDX-License-Identifier: ISC
// The window tree: parents, children in z-order, siblings and control identifiers.
#include <algorithm>

#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_table.h"

using namespace winapi;
using namespace winapi::wm;

extern "C" {

HWND WINAPI GetParent(HWND hwnd) {
    HWND parent = nullptr;
    WithWindow(hwnd, [&](Window& w) { parent = w.parent; });
    return parent;
}

HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
    LockedWindow w(hwnd);
    if (!w) return nullptr;
    Registry& r = w.table();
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
    LockedWindow w(dialog);
    if (!w) return nullptr;
    Registry& r = w.table();
    for (HWND child : w->children) {
        if (Window* c = Find(r, child); c != nullptr && static_cast<int>(c->id) == id) return child;
    }
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

}  // extern "C"
