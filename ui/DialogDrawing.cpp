// SPDX-License-Identifier: ISC
#include "ui/DialogDrawing.h"

#include <commctrl.h>

#include "ui/resource.h"

namespace vibrato {

namespace {

// `control`'s rectangle in the client coordinates of `dialog`.
bool RectIn(HWND dialog, HWND control, RECT& rect) {
    // GetDlgItem gives null for a control the template lacks; the false result makes the caller
    // pass over that pair and leave `rect` unread.
    if (control == nullptr || !GetWindowRect(control, &rect)) return false;
    // Both corners are mapped in one call, into the coordinates MoveWindow expects for a child of
    // the dialog.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

}  // namespace

void WidenValueLabels(HWND dialog) {
    const struct {
        int label, caption;
    } pairs[] = {{IDC_STATIC_DRY, IDC_STATIC_DRY_CAPTION},
                 {IDC_STATIC_WET, IDC_STATIC_WET_CAPTION}};
    for (const auto& pair : pairs) {
        RECT label, caption;
        if (!RectIn(dialog, GetDlgItem(dialog, pair.label), label) ||
            !RectIn(dialog, GetDlgItem(dialog, pair.caption), caption)) {
            continue;
        }
        // Two vertical spans share a row when each starts above the other's end: 10..18 and 12..20
        // do, 10..18 and 18..26 only touch and do not.
        const bool sameRow = caption.top < label.bottom && label.top < caption.bottom;
        if (!sameRow || caption.right >= label.left) continue;
        // The left edge moves to the caption's right edge and the width grows by the same amount,
        // so the right edge holds: with the caption ending at 40, a label at 60..90 becomes
        // 40..90, 50 wide.
        MoveWindow(GetDlgItem(dialog, pair.label), caption.right, label.top,
                   label.right - caption.right, label.bottom - label.top, TRUE);
    }
}

LRESULT RedrawGroupBoxAfterPainting(HWND dialog, const NMHDR* notification) {
    if (notification == nullptr || notification->code != NM_CUSTOMDRAW) return CDRF_DODEFAULT;
    const auto* drawing = reinterpret_cast<const NMCUSTOMDRAW*>(notification);
    // Without this answer at the pre-paint stage the control would not report CDDS_POSTPAINT, on
    // which the redraw below depends.
    if (drawing->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYPOSTPAINT;
    // The control may still copy what it drew onto the screen (comctl32's trackbar draws off
    // screen first): the frame is drawn once its painting is over.
    if (drawing->dwDrawStage == CDDS_POSTPAINT) {
        // Only the window handle travels with the message, since `notification` need not outlive
        // this call.
        PostMessageW(dialog, kRedrawGroupBoxMessage, 0,
                     reinterpret_cast<LPARAM>(notification->hwndFrom));
    }
    return CDRF_DODEFAULT;
}

void RedrawGroupBoxUnder(HWND dialog, HWND control) {
    HWND groupBox = GetDlgItem(dialog, IDC_GROUP_BOX);
    RECT box, covered, overlap;
    // The request arrives through the message queue, so the control may have been destroyed
    // meanwhile. IntersectRect returns zero when the two do not overlap, which leaves nothing to
    // redraw.
    if (groupBox == nullptr || !GetWindowRect(groupBox, &box) || !IsWindow(control) ||
        !GetWindowRect(control, &covered) || !IntersectRect(&overlap, &box, &covered)) {
        return;
    }
    // Both rectangles were taken in screen coordinates; RedrawWindow wants the client coordinates
    // of the window it redraws.
    MapWindowPoints(nullptr, groupBox, reinterpret_cast<POINT*>(&overlap), 2);
    RedrawWindow(groupBox, &overlap, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace vibrato
