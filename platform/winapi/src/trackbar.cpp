// SPDX-License-Identifier: ISC
// The trackbar control ("msctls_trackbar32"): range, position, line and page sizes, keyboard and
// mouse handling and the scroll notifications to its parent, as winapi/commctrl.h describes.
#include <algorithm>

#include "winapi/commctrl.h"
#include "winapi/dialogs.h"
#include "window_manager.h"

namespace winapi {
namespace {

struct Trackbar {
    LONG min = 0;
    LONG max = 100;
    LONG pos = 0;
    LONG lineSize = 1;
    LONG pageSize = 20;
    bool pageSizeSet = false;  // the page size follows the range (a fifth) until it is set
    enum class Gesture { None, Drag, Channel } gesture = Gesture::None;
    LONG dragOffset = 0;  // from the thumb's centre to the point where the drag began
};

Trackbar* StateOf(HWND hwnd) {
    return reinterpret_cast<Trackbar*>(GetWindowLongPtrW(hwnd, 0));
}

bool IsVertical(HWND hwnd) {
    return (GetWindowLongW(hwnd, GWL_STYLE) & TBS_VERT) != 0;
}

LONG Clamp(const Trackbar& t, LONG pos) {
    if (pos > t.max) pos = t.max;
    if (pos < t.min) pos = t.min;
    return pos;
}

// The channel's extent along the trackbar's axis, and the length across it.
struct Axis {
    LONG begin;
    LONG end;
    LONG across;
};

Axis AxisOf(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    bool vertical = IsVertical(hwnd);
    LONG length = vertical ? client.bottom : client.right;
    LONG across = vertical ? client.right : client.bottom;
    LONG begin = std::min<LONG>(TRACKBAR_CHANNEL_INSET, length / 2);
    return {begin, std::max(begin, length - TRACKBAR_CHANNEL_INSET), across};
}

LONG ThumbCentre(const Trackbar& t, const Axis& a) {
    if (t.max <= t.min) return a.begin;
    return a.begin + static_cast<LONG>(static_cast<long long>(t.pos - t.min) * (a.end - a.begin) /
                                       (t.max - t.min));
}

LONG PositionAt(const Trackbar& t, const Axis& a, LONG coordinate) {
    if (a.end <= a.begin || t.max <= t.min) return t.min;
    long long offset = std::clamp(coordinate, a.begin, a.end) - a.begin;
    long long span = a.end - a.begin;
    return Clamp(t, t.min + static_cast<LONG>((offset * (t.max - t.min) + span / 2) / span));
}

RECT Oriented(HWND hwnd, LONG alongBegin, LONG alongEnd, LONG acrossBegin, LONG acrossEnd) {
    if (IsVertical(hwnd)) return {acrossBegin, alongBegin, acrossEnd, alongEnd};
    return {alongBegin, acrossBegin, alongEnd, acrossEnd};
}

RECT ThumbRect(HWND hwnd, const Trackbar& t) {
    Axis a = AxisOf(hwnd);
    LONG begin = ThumbCentre(t, a) - TRACKBAR_THUMB_WIDTH / 2;
    return Oriented(hwnd, begin, begin + TRACKBAR_THUMB_WIDTH, 0, a.across);
}

RECT ChannelRect(HWND hwnd) {
    Axis a = AxisOf(hwnd);
    return Oriented(hwnd, a.begin, a.end, a.across / 2 - 2, a.across / 2 + 2);
}

void Notify(HWND hwnd, WORD code, LONG pos) {
    bool withPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    SendMessageW(GetParent(hwnd), IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, withPos ? pos : 0), reinterpret_cast<LPARAM>(hwnd));
}

void SetPosition(HWND hwnd, Trackbar& t, LONG pos) {
    pos = Clamp(t, pos);
    if (pos == t.pos) return;
    t.pos = pos;
    NotifyDisplay(hwnd, DisplayChange::StateChanged);
}

// Moves by a key or a channel press and notifies with `code`; nothing when the thumb is already
// where the move would take it.
void Step(HWND hwnd, Trackbar& t, WORD code, LONG target) {
    if (Clamp(t, target) == t.pos) return;
    SetPosition(hwnd, t, target);
    Notify(hwnd, code, t.pos);
}

bool KeyMove(const Trackbar& t, WPARAM key, WORD& code, LONG& target) {
    switch (key) {
        case VK_LEFT:
        case VK_UP:
            code = TB_LINEUP, target = t.pos - t.lineSize;
            return true;
        case VK_RIGHT:
        case VK_DOWN:
            code = TB_LINEDOWN, target = t.pos + t.lineSize;
            return true;
        case VK_PRIOR:
            code = TB_PAGEUP, target = t.pos - t.pageSize;
            return true;
        case VK_NEXT:
            code = TB_PAGEDOWN, target = t.pos + t.pageSize;
            return true;
        case VK_HOME:
            code = TB_TOP, target = t.min;
            return true;
        case VK_END:
            code = TB_BOTTOM, target = t.max;
            return true;
        default:
            return false;
    }
}

void RangeChanged(HWND hwnd, Trackbar& t) {
    if (!t.pageSizeSet) t.pageSize = std::max<LONG>(1, (t.max - t.min) / 5);
    t.pos = Clamp(t, t.pos);
    NotifyDisplay(hwnd, DisplayChange::StateChanged);
}

LONG Along(HWND hwnd, LPARAM point) {
    return IsVertical(hwnd) ? GET_Y_LPARAM(point) : GET_X_LPARAM(point);
}

LRESULT MouseMessage(HWND hwnd, Trackbar& t, UINT msg, LPARAM point) {
    switch (msg) {
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            Axis a = AxisOf(hwnd);
            LONG centre = ThumbCentre(t, a);
            LONG at = Along(hwnd, point);
            SetCapture(hwnd);
            if (at >= centre - TRACKBAR_THUMB_WIDTH / 2 &&
                at < centre - TRACKBAR_THUMB_WIDTH / 2 + TRACKBAR_THUMB_WIDTH) {
                t.gesture = Trackbar::Gesture::Drag;
                t.dragOffset = at - centre;
            } else {
                t.gesture = Trackbar::Gesture::Channel;
                if (at < centre) {
                    Step(hwnd, t, TB_PAGEUP, t.pos - t.pageSize);
                } else {
                    Step(hwnd, t, TB_PAGEDOWN, t.pos + t.pageSize);
                }
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (t.gesture == Trackbar::Gesture::Drag) {
                LONG pos = PositionAt(t, AxisOf(hwnd), Along(hwnd, point) - t.dragOffset);
                if (pos != t.pos) {
                    SetPosition(hwnd, t, pos);
                    Notify(hwnd, TB_THUMBTRACK, t.pos);
                }
            }
            return 0;
        case WM_LBUTTONUP: {
            auto gesture = t.gesture;
            if (gesture == Trackbar::Gesture::None) return 0;
            t.gesture = Trackbar::Gesture::None;
            ReleaseCapture();
            if (gesture == Trackbar::Gesture::Drag) Notify(hwnd, TB_THUMBPOSITION, t.pos);
            Notify(hwnd, TB_ENDTRACK, 0);
            return 0;
        }
        default:
            return 0;
    }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Trackbar));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    Trackbar* t = StateOf(hwnd);
    if (t == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, 0, 0);
            delete t;
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case TBM_GETPOS:
            return t->pos;
        case TBM_GETRANGEMIN:
            return t->min;
        case TBM_GETRANGEMAX:
            return t->max;
        case TBM_GETLINESIZE:
            return t->lineSize;
        case TBM_GETPAGESIZE:
            return t->pageSize;
        case TBM_SETPOS:
            SetPosition(hwnd, *t, static_cast<LONG>(lParam));
            return 0;
        case TBM_SETRANGE:
            t->min = static_cast<SHORT>(LOWORD(lParam));
            t->max = static_cast<SHORT>(HIWORD(lParam));
            RangeChanged(hwnd, *t);
            return 0;
        case TBM_SETRANGEMIN:
            t->min = static_cast<LONG>(lParam);
            RangeChanged(hwnd, *t);
            return 0;
        case TBM_SETRANGEMAX:
            t->max = static_cast<LONG>(lParam);
            RangeChanged(hwnd, *t);
            return 0;
        case TBM_SETLINESIZE: {
            LONG previous = t->lineSize;
            t->lineSize = static_cast<LONG>(lParam);
            return previous;
        }
        case TBM_SETPAGESIZE: {
            LONG previous = t->pageSize;
            t->pageSize = static_cast<LONG>(lParam);
            t->pageSizeSet = true;
            return previous;
        }
        case TBM_GETTHUMBRECT:
        case TBM_GETCHANNELRECT:
            if (auto* rect = reinterpret_cast<RECT*>(lParam)) {
                *rect = msg == TBM_GETTHUMBRECT ? ThumbRect(hwnd, *t) : ChannelRect(hwnd);
            }
            return 0;
        case WM_KEYDOWN: {
            WORD code = 0;
            LONG target = 0;
            if (KeyMove(*t, wParam, code, target)) Step(hwnd, *t, code, target);
            return 0;
        }
        case WM_KEYUP: {
            WORD code = 0;
            LONG target = 0;
            if (KeyMove(*t, wParam, code, target)) Notify(hwnd, TB_ENDTRACK, 0);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            return MouseMessage(hwnd, *t, msg, lParam);
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != hwnd) t->gesture = Trackbar::Gesture::None;
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

[[maybe_unused]] const bool registered =
    (RegisterSystemClass(TRACKBAR_CLASSW, TrackbarProc, sizeof(LONG_PTR)), true);

}  // namespace
}  // namespace winapi

extern "C" {
void WINAPI InitCommonControls(void) {}
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
}
