// SPDX-License-Identifier: ISC
// What keeps the settings window drawn whole over the platform's controls, whatever the template's
// layout (the plug-in's own or a language module's).
#pragma once

#include <windows.h>

namespace vibrato {

// Widens the Dry and Wet value labels leftwards up to their captions: they are right-aligned, so
// their text stays where it was, and "100%" gets the room that 17 dialog units do not give it in
// every font. A label whose caption is not to its left keeps its size.
void WidenValueLabels(HWND dialog);

// The dialog's answer to a control's custom-draw notification (WM_NOTIFY, NM_CUSTOMDRAW): each
// time a control has painted, the dialog is sent kRedrawGroupBoxMessage for it. The rate slider
// sits on the group box's top edge and fills its whole rectangle whenever it paints (a move, a
// change of focus), edge and all. Anything else is left to the default.
LRESULT RedrawGroupBoxAfterPainting(HWND dialog, const NMHDR* notification);

// Posted to the dialog with the control that painted as lParam: the dialog then calls
// RedrawGroupBoxUnder.
inline constexpr UINT kRedrawGroupBoxMessage = WM_APP + 0x60;

// Has the group box draw the part of its frame under `control` again, now.
void RedrawGroupBoxUnder(HWND dialog, HWND control);

}  // namespace vibrato
