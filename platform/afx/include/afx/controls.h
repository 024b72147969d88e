// SPDX-License-Identifier: ISC
// The control classes of the predefined controls: static text, buttons and group boxes, scroll
// bars. They add nothing to CWnd's message handling.
#pragma once

#include "afx/wnd.h"

class AFX_EXPORT CStatic : public CWnd {
  public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff);
};

class AFX_EXPORT CButton : public CWnd {
  public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
};

class AFX_EXPORT CScrollBar : public CWnd {};
