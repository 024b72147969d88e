// SPDX-License-Identifier: ISC
// The window object CWnd, message maps and dialog data exchange.
//
// A CWnd is attached to at most one window and a window to at most one permanent CWnd. A
// subclassed window's messages go to its object: WindowProc looks the message up in the class's
// message map and its bases' maps, calls the handler it finds, and otherwise hands the message to
// the window procedure the window had before (DefWindowProc). After the window's last message
// (WM_NCDESTROY) the object is detached and PostNcDestroy runs; an object may delete itself there
// and is never touched by the library afterwards. Deleting an object while its window exists
// detaches it first, so that the window's later messages never reach freed memory.
#pragma once

#include <windows.h>

#include "afx/module_state.h"
#include "afx/string.h"

#define afx_msg
// The platform's headers define it as its calling convention; the stand-in's leave it to us.
#ifndef PASCAL
#define PASCAL
#endif

class CCmdTarget;
class CWnd;
class CScrollBar;
class CDataExchange;

typedef void (CCmdTarget::*AFX_PMSG)(void);

// How a message's arguments reach its handler.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    AfxSig_vv,    // void (void): WM_DESTROY
    AfxSig_vwwW,  // void (UINT code, UINT pos, CScrollBar*): WM_HSCROLL, WM_VSCROLL
    AfxSig_lwl,   // LRESULT (WPARAM, LPARAM): ON_MESSAGE
};

// A handler under its own type; nSig says which member holds it, so no cast is ever needed.
union AFX_MSG_HANDLER {
    AFX_PMSG pfn;
    void (CWnd::*pfn_vv)(void);
    void (CWnd::*pfn_vwwW)(UINT, UINT, CScrollBar*);
    LRESULT (CWnd::*pfn_lwl)(WPARAM, LPARAM);
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    AFX_MSG_HANDLER handler;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// clang-format off
#define DECLARE_MESSAGE_MAP()                                                 \
protected:                                                                    \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                       \
        return GetThisMessageMap();                                           \
    }                                                                         \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                  \
        typedef theClass ThisClass;                                           \
        typedef baseClass TheBaseClass;                                       \
        static_assert(sizeof(ThisClass) > 0);                                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                     \
            {0, 0, 0, 0, AfxSig_end, {}}                                      \
        };                                                                    \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, \
                                              &_messageEntries[0]};           \
        return &messageMap;                                                   \
    }

#define ON_WM_DESTROY()                                                       \
    {WM_DESTROY, 0, 0, 0, AfxSig_vv,                                          \
     {.pfn_vv = static_cast<void (CWnd::*)(void)>(&ThisClass::OnDestroy)}},

#define ON_WM_HSCROLL()                                                       \
    {WM_HSCROLL, 0, 0, 0, AfxSig_vwwW,                                        \
     {.pfn_vwwW = static_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(      \
          &ThisClass::OnHScroll)}},

#define ON_WM_VSCROLL()                                                       \
    {WM_VSCROLL, 0, 0, 0, AfxSig_vwwW,                                        \
     {.pfn_vwwW = static_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(      \
          &ThisClass::OnVScroll)}},

// memberFxn as the library writes it: &CMyDialog::OnSomething.
#define ON_MESSAGE(message, memberFxn)                                        \
    {message, 0, 0, 0, AfxSig_lwl,                                            \
     {.pfn_lwl = static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(memberFxn)}},
// clang-format on

class AFX_EXPORT CObject {
  public:
    virtual ~CObject() = default;
};

class AFX_EXPORT CCmdTarget : public CObject {
  protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Thrown by CDataExchange::Fail; UpdateData catches it and returns FALSE.
class AFX_EXPORT CUserException : public CObject {};

class AFX_EXPORT CWnd : public CCmdTarget {
  public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }  // NOLINT: as the library

    // The permanent object of a window, or a temporary one that the library owns and deletes
    // once the window is gone. Null for a null handle.
    static CWnd* FromHandle(HWND hwnd);
    // The permanent object only.
    static CWnd* FromHandlePermanent(HWND hwnd);

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Attaches and routes the window's messages through this object.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetWindowText(LPCWSTR text);
    int GetWindowText(LPWSTR buffer, int bufferChars) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Runs DoDataExchange: from the controls into the members with TRUE, the other way with
    // FALSE. FALSE when an exchange failed (a control missing, a text that is no number).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  protected:
    virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The window procedure that the window had before it was subclassed.
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called once the window has had its last message and the object is detached.
    virtual void PostNcDestroy();
    virtual void PreSubclassWindow();
    virtual void DoDataExchange(CDataExchange* pDX);
    // The current message, as the window received it, to the previous window procedure.
    LRESULT Default();

    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    afx_msg void OnDestroy();

    WNDPROC m_pfnSuper = nullptr;
    // The module state current when the window was attached: each of its messages runs under it,
    // so that resources resolve as in the entry point that made the window.
    AFX_MODULE_STATE* m_pModuleState = nullptr;

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    DECLARE_MESSAGE_MAP()
};

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

// One exchange between a dialog's controls and its members.
class AFX_EXPORT CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The dialog's control `id`; fails the exchange when there is none.
    HWND PrepareCtrl(int id);
    [[noreturn]] void Fail();
};

// Binds `control` to the dialog's control `id` (subclassing it) the first time.
AFX_EXPORT void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// A trackbar's position.
AFX_EXPORT void DDX_Slider(CDataExchange* pDX, int id, int& value);
// A control's text; the text is set only when it differs, so unchanged labels are not redrawn.
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int id, CString& value);
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int id, int& value);
