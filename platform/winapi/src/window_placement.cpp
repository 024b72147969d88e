// SPDX-License-Identifier: ISC
// Where windows lie: moving and sizing (with WM_MOVE and WM_SIZE), and their rectangles in screen
// and client coordinates.
#include <algorithm>
#include <optional>

#include "winapi/display.h"
#include "winapi/lasterror.h"
#include "winapi/windowing.h"
#include "window_manager.h"
#include "window_table.h"

namespace winapi::wm {
namespace {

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
}  // namespace winapi::wm

using namespace winapi;
using namespace winapi::wm;

extern "C" {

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
    LockedWindow w(hwnd);
    if (!w) return FALSE;
    Registry& r = w.table();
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

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    // Windows of the stand-in have no frame: a client area starts at its window's corner.
    RECT fromRect{}, toRect{};
    if ((from != nullptr && !GetWindowRect(from, &fromRect)) ||
        (to != nullptr && !GetWindowRect(to, &toRect))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const LONG dx = fromRect.left - toRect.left, dy = fromRect.top - toRect.top;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    return hwnd == nullptr || IsWindow(hwnd);
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    return IsWindow(hwnd);
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT*, HRGN, UINT) {
    return hwnd == nullptr || IsWindow(hwnd);
}

BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
    const RECT both{std::max(a->left, b->left), std::max(a->top, b->top),
                    std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (both.left >= both.right || both.top >= both.bottom) {
        *out = RECT{};
        return FALSE;
    }
    *out = both;
    return TRUE;
}

}  // extern "C"
