// SPDX-License-Identifier: ISC
// Dialogs built from a binary dialog template (DLGTEMPLATE or DLGTEMPLATEEX), dialog units, and
// keyboard navigation between a dialog's controls.
//
// Dialog units come from the template's font: a dialog without DS_SETFONT uses the system font's
// base units (8 by 16 pixels). There are no real fonts here, so a font's base units are those of
// a plain sans-serif face at 96 dots per inch: an average character width of 0.5625 em and a line
// height of 1.2 em, rounded to pixels; 8 points give 6 by 13 pixels, as the platform's dialog
// fonts do. A horizontal dialog unit is a quarter of the average width, a vertical one an eighth
// of the height.
#pragma once

#include "winapi/types.h"
#include "winapi/windowing.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The dialog class and the layout of its window data: the message result, the dialog procedure
// and one pointer for the application.
#define WC_DIALOG MAKEINTATOM(0x8002)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + (int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))
#define DLGWINDOWEXTRA 48

// WM_GETDLGCODE results.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define IDOK 1
#define IDCANCEL 2

// The fixed heads of the two template forms. The variable parts (menu, class, title, font, the
// items) follow as the platform lays them out: WORD-aligned UTF-16 strings or 0xFFFF and an
// ordinal, each item DWORD-aligned.
#pragma pack(push, 2)
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18);

extern "C" {
// Builds a modeless dialog from a template in memory: the dialog window (WM_NCCREATE, WM_CREATE),
// WM_SETFONT to it, each control in template order (created, then given WM_SETFONT), then
// WM_INITDIALOG to `dialogProc` with the first tab stop in wParam and `initParam` in lParam. When
// that returns TRUE the first tab stop gets the focus. A dialog with WS_VISIBLE is shown last.
// A control that cannot be created fails the whole dialog (the dialog is destroyed again and the
// result is NULL) unless the template has DS_NOFAILCREATE. The template is trusted to be well
// formed; use CreateDialogIndirectParamSizedW for bytes of unknown origin.
WINAPI_EXPORT HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance,
                                                     LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                                     DLGPROC dialogProc, LPARAM initParam);

// As CreateDialogIndirectParamW, for a template of `templateBytes` bytes: a template that does
// not fit in them, or that is not a dialog template, gives NULL with ERROR_INVALID_DATA without
// creating any window. This function is the stand-in's own; resource loaders use it with the
// resource's size.
WINAPI_EXPORT HWND WINAPI CreateDialogIndirectParamSizedW(HINSTANCE instance,
                                                          const void* dialogTemplate,
                                                          SIZE_T templateBytes, HWND parent,
                                                          DLGPROC dialogProc, LPARAM initParam);

// Builds a modeless dialog from the RT_DIALOG resource `templateName` of `instance`. Defined with
// the resource functions.
WINAPI_EXPORT HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent,
                                             DLGPROC dialogProc, LPARAM initParam);

// The dialog window procedure's default behaviour, for dialogs of a class of their own (registered
// with DLGWINDOWEXTRA): calls the dialog procedure first and does the default processing when it
// returns FALSE.
WINAPI_EXPORT LRESULT WINAPI DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Converts a rectangle from the dialog's units to pixels.
WINAPI_EXPORT BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
// The system font's base units: width in the low word, height in the high word.
WINAPI_EXPORT LONG WINAPI GetDialogBaseUnits(void);

WINAPI_EXPORT BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
WINAPI_EXPORT UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferChars);
WINAPI_EXPORT LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam,
                                                 LPARAM lParam);

// The next (or previous) control after `control` among the dialog's children, in z-order and
// wrapping round, that has WS_TABSTOP and WS_VISIBLE and is enabled. A null `control` starts at
// the beginning (or the end). Returns `control` itself when it is the only one, NULL when there is
// none.
WINAPI_EXPORT HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// Handles the keyboard interface of a modeless dialog for a message taken from the queue: Tab and
// Shift+Tab move the focus between tab stops, Enter and Esc send WM_COMMAND IDOK and IDCANCEL to
// the dialog, unless the focused control asks for those keys through WM_GETDLGCODE. Any other
// message for the dialog or one of its controls is dispatched. Returns FALSE for a message that
// belongs to neither, which the caller then dispatches itself.
WINAPI_EXPORT BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg);
}
