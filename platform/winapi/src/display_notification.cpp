// SPDX-License-Identifier: ISC
// The display driver: told of every change to a window, and given snapshots of window trees to
// draw.
#include <vector>

#include "winapi/display.h"
#include "window_manager.h"
#include "window_table.h"

namespace winapi {

using namespace wm;

void NotifyDisplay(HWND hwnd, DisplayChange change) {
    if (DisplayDriver* driver = registry().driver.load()) driver->WindowChanged(hwnd, change);
}

DisplayDriver* SetDisplayDriver(DisplayDriver* driver) {
    return registry().driver.exchange(driver);
}

std::vector<DisplayWindow> SnapshotWindows(HWND root) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<DisplayWindow> out;
    auto visit = [&](auto&& self, HWND hwnd, int depth, POINT origin, bool parentVisible) -> void {
        Window* w = Find(r, hwnd);
        if (w == nullptr) return;
        DisplayWindow d;
        d.hwnd = hwnd;
        d.parent = w->parent;
        d.depth = depth;
        d.className = w->className;
        d.text = w->text;
        d.screenRect = w->rect;
        OffsetRectBy(d.screenRect, origin.x, origin.y);
        d.style = w->style;
        d.exStyle = w->exStyle;
        d.id = static_cast<int>(w->id);
        d.visible = parentVisible && (w->style & WS_VISIBLE) != 0;
        d.focused = w->focused;
        out.push_back(d);
        POINT inner{d.screenRect.left, d.screenRect.top};
        for (HWND child : std::vector<HWND>(w->children)) {
            self(self, child, depth + 1, inner, d.visible);
        }
    };
    if (root != nullptr) {
        Window* w = Find(r, root);
        if (w == nullptr) return out;
        POINT origin{};
        bool visible = true;
        for (Window* a = Find(r, w->parent); a != nullptr; a = Find(r, a->parent)) {
            origin.x += a->rect.left;
            origin.y += a->rect.top;
            visible = visible && (a->style & WS_VISIBLE) != 0;
        }
        int depth = 0;
        for (Window* a = Find(r, w->parent); a != nullptr; a = Find(r, a->parent)) ++depth;
        visit(visit, root, depth, origin, visible);
    } else {
        for (HWND top : std::vector<HWND>(r.topLevel)) visit(visit, top, 0, POINT{}, true);
    }
    return out;
}

}  // namespace winapi
