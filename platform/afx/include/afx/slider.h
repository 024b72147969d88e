// SPDX-License-Identifier: ISC
// CSliderCtrl: the trackbar control.
#pragma once

#include <windows.h>
// After <windows.h>, whose types it uses.
#include <commctrl.h>

#include "afx/wnd.h"

class AFX_EXPORT CSliderCtrl : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetPos() const;
    void SetPos(int pos);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void GetRange(int& min, int& max) const;
    // The minimum, then the maximum, so that 32-bit ranges work; `redraw` goes with the maximum.
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void SetRangeMin(int min, BOOL redraw = FALSE);
    void SetRangeMax(int max, BOOL redraw = FALSE);
    int GetLineSize() const;
    int SetLineSize(int size);
    int GetPageSize() const;
    int SetPageSize(int size);
    void GetChannelRect(LPRECT rect) const;
    void GetThumbRect(LPRECT rect) const;
};
