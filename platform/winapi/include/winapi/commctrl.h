// SPDX-License-Identifier: ISC
// The common controls: the trackbar.
//
// A horizontal trackbar's geometry, in its client coordinates: the channel runs from
// TRACKBAR_CHANNEL_INSET pixels from the left edge to as many from the right; the thumb is
// TRACKBAR_THUMB_WIDTH pixels wide and centred on the point of the channel that matches the
// position, the minimum at the channel's left end, the maximum at its right end. TBM_GETCHANNELRECT
// and TBM_GETTHUMBRECT report both. A vertical trackbar (TBS_VERT) is the same turned by a quarter,
// the minimum at the top, and notifies with WM_VSCROLL.
//
// The notifications it sends its parent (WM_HSCROLL, the code in the low word of wParam, the
// position in the high word for TB_THUMBTRACK and TB_THUMBPOSITION, the trackbar in lParam):
// - keys (WM_KEYDOWN): Left and Up TB_LINEUP, Right and Down TB_LINEDOWN (the line size),
//   Page Up TB_PAGEUP, Page Down TB_PAGEDOWN (the page size), Home TB_TOP, End TB_BOTTOM; a key
//   that would move the thumb past the end of the range it already sits at sends nothing. The key's
//   WM_KEYUP sends TB_ENDTRACK.
// - a press on the thumb and a drag: TB_THUMBTRACK for each mouse move that changes the position,
//   and on release TB_THUMBPOSITION, then TB_ENDTRACK.
// - a press on the channel beside the thumb: TB_PAGEUP or TB_PAGEDOWN towards the press, and on
//   release TB_ENDTRACK.
#pragma once

#include "winapi/types.h"
#include "winapi/windowing.h"

#define TRACKBAR_CLASSW L"msctls_trackbar32"
#define TRACKBAR_CHANNEL_INSET 8
#define TRACKBAR_THUMB_WIDTH 11

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Custom draw, as controls announce their painting to their parent through WM_NOTIFY. Nothing of
// the stand-in paints, so none of its controls sends it.
#define NM_CUSTOMDRAW (0U - 12U)
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NOTIFYPOSTPAINT 0x00000010

typedef struct tagNMCUSTOMDRAWINFO {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

#define ICC_BAR_CLASSES 0x00000004

typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

extern "C" {
// The control classes are registered when the library loads; these only confirm it.
WINAPI_EXPORT void WINAPI InitCommonControls(void);
WINAPI_EXPORT BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
}
