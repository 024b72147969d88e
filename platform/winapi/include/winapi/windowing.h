// SPDX-License-Identifier: ISC
// Windows, window classes and message queues.
//
// Windows are headless: each has a class, a window procedure, a style, a rectangle in its parent's
// client coordinates (there is no non-client area, so the client rectangle is the window's own
// size), a text and a place among its parent's children (the z-order, which is also the tab order
// of a dialog). What a screen would show is handed to a display driver (winapi/display.h).
//
// Threads: each window belongs to the thread that created it, and each thread has its own queue of
// posted messages. PostMessageW queues to the window's thread; GetMessageW and PeekMessageW read
// the calling thread's queue. SendMessageW calls the window procedure directly on the calling
// thread, also for a window of another thread (the platform would switch to the owner's thread and
// wait); callers that send across threads must make the receiving code safe for that themselves.
// Window handles are never reused within a process, so a stale handle fails IsWindow for ever.
#pragma once

#include "winapi/types.h"

typedef WORD ATOM;
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

// The head of a WM_NOTIFY message's data.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW;

typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

#ifndef MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#endif
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

#ifndef LOWORD
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define MAKELONG(a, b)                                                                         \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) \
                                                      << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#endif
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_NEXTDLGCTL 0x0028
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_CAPTURECHANGED 0x0215
#define WM_USER 0x0400
#define WM_APP 0x8000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_CONTROLPARENT 0x00010000L

#define CW_USEDEFAULT ((int)0x80000000)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos flags and z-order handles (the z-order handles are accepted and ignored).
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)

// Window data indices.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_CHILD 5

// PeekMessageW options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

// Mouse key state in wParam of the mouse messages.
#define MK_LBUTTON 0x0001
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// Predefined control classes and their styles.
#define WC_STATICW L"Static"
#define WC_BUTTONW L"Button"
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_NOPREFIX 0x00000080L
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BN_CLICKED 0

extern "C" {
// Registers a window class for the whole process. Class names compare without regard to case.
// Returns the class atom, or 0 with ERROR_CLASS_ALREADY_EXISTS or ERROR_INVALID_PARAMETER.
WINAPI_EXPORT ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc);
WINAPI_EXPORT BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
WINAPI_EXPORT int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferChars);

// Creates a window on the calling thread: WM_NCCREATE, then WM_CREATE, each with a CREATESTRUCTW
// in lParam. WM_NCCREATE returning FALSE or WM_CREATE returning -1 destroys the window again and
// gives NULL. The class name may be an atom (MAKEINTATOM). `menu` is a child's identifier.
WINAPI_EXPORT HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                          DWORD style, int x, int y, int width, int height,
                                          HWND parent, HMENU menu, HINSTANCE instance,
                                          LPVOID param);

// Destroys the window and its descendants: WM_DESTROY to the window and then to each descendant
// (parents before children, in z-order) while all of them still exist, then WM_NCDESTROY to each
// descendant (children before parents) and last to the window. Messages posted to the destroyed
// windows are dropped from their queues.
WINAPI_EXPORT BOOL WINAPI DestroyWindow(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI IsWindow(HWND hwnd);

WINAPI_EXPORT LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam,
                                             LPARAM lParam);
WINAPI_EXPORT LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message to the window's thread; a null window queues it to the calling thread.
WINAPI_EXPORT BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT void WINAPI PostQuitMessage(int exitCode);
// Waits for a posted message of the calling thread; 0 for WM_QUIT, -1 for an invalid window.
// A null window takes every message of the thread, (HWND)-1 only those posted to no window.
WINAPI_EXPORT BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
WINAPI_EXPORT BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax,
                                       UINT removeMessage);
// Keys are delivered as they are; no character messages are made.
WINAPI_EXPORT BOOL WINAPI TranslateMessage(const MSG* msg);
WINAPI_EXPORT LRESULT WINAPI DispatchMessageW(const MSG* msg);
// The state of a key as of the last key message that GetMessageW or PeekMessageW took from the
// calling thread's queue: the high bit set while it is down.
WINAPI_EXPORT SHORT WINAPI GetKeyState(int virtualKey);

WINAPI_EXPORT HWND WINAPI GetParent(HWND hwnd);
WINAPI_EXPORT HWND WINAPI GetWindow(HWND hwnd, UINT relation);
WINAPI_EXPORT BOOL WINAPI IsChild(HWND parent, HWND hwnd);
WINAPI_EXPORT int WINAPI GetDlgCtrlID(HWND hwnd);
WINAPI_EXPORT HWND WINAPI GetDlgItem(HWND dialog, int id);

WINAPI_EXPORT BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text);
WINAPI_EXPORT int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int bufferChars);
WINAPI_EXPORT int WINAPI GetWindowTextLengthW(HWND hwnd);

// Returns nonzero when the window was visible before the call.
WINAPI_EXPORT BOOL WINAPI ShowWindow(HWND hwnd, int command);
// True when the window and all its ancestors have WS_VISIBLE.
WINAPI_EXPORT BOOL WINAPI IsWindowVisible(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
WINAPI_EXPORT BOOL WINAPI IsWindowEnabled(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
WINAPI_EXPORT BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width,
                                       int height, UINT flags);
// The window's rectangle in screen coordinates (the sum of its ancestors' offsets).
WINAPI_EXPORT BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
WINAPI_EXPORT BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
// `count` points from the client coordinates of `from` into those of `to` (null: the screen).
// Returns the horizontal offset in the low word and the vertical in the high word.
WINAPI_EXPORT int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// Nothing here paints: these only check the window.
WINAPI_EXPORT BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
WINAPI_EXPORT BOOL WINAPI UpdateWindow(HWND hwnd);
#define RDW_INVALIDATE 0x0001
#define RDW_UPDATENOW 0x0100
WINAPI_EXPORT BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// The intersection of `a` and `b`; false, and an empty `out`, when they do not overlap.
WINAPI_EXPORT BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b);

WINAPI_EXPORT LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index);
WINAPI_EXPORT LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
WINAPI_EXPORT LONG WINAPI GetWindowLongW(HWND hwnd, int index);
WINAPI_EXPORT LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value);

// Keyboard focus and mouse capture, per thread. SetFocus sends WM_KILLFOCUS to the window that
// loses the focus and WM_SETFOCUS to the one that gains it, and returns the former.
WINAPI_EXPORT HWND WINAPI SetFocus(HWND hwnd);
WINAPI_EXPORT HWND WINAPI GetFocus(void);
WINAPI_EXPORT HWND WINAPI SetCapture(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI ReleaseCapture(void);
WINAPI_EXPORT HWND WINAPI GetCapture(void);
}
