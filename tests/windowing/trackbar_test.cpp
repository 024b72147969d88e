// SPDX-License-Identifier: ISC
// The trackbar: ranges, positions and clamping, and the exact scroll notifications it sends its
// parent for each key and for mouse gestures.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <winapi/display.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "window_test_support.h"
namespace {

struct Notification {
    UINT message;
    WORD code;
    WORD pos;
    HWND from;
    bool operator==(const Notification&) const = default;
};
std::vector<Notification>* received = nullptr;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg == WM_HSCROLL || msg == WM_VSCROLL) && received != nullptr) {
        received->push_back({msg, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class TrackbarTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing_support::RegisterTestClass(L"TrackbarParent", ParentProc);
    }
    void SetUp() override {
        received = &notifications_;
        parent_ = CreateWindowExW(0, L"TrackbarParent", L"", 0, 0, 0, 400, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        trackbar_ = Make(0);
        ASSERT_NE(trackbar_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        received = nullptr;
    }

    HWND Make(DWORD extraStyle) {
        return CreateWindowExW(
            0, TRACKBAR_CLASSW, L"Slider1",
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS | extraStyle, 96, 5, 168,
            23, parent_, reinterpret_cast<HMENU>(24600), nullptr, nullptr);
    }
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(trackbar_, msg, wParam, lParam);
    }
    LONG Pos() { return static_cast<LONG>(Send(TBM_GETPOS)); }
    RECT Rect(UINT which) {
        RECT r{};
        Send(which, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // A point on the channel's centre line at the given position of the range.
    LPARAM ChannelPoint(LONG pos) {
        RECT c = Rect(TBM_GETCHANNELRECT);
        LONG min = static_cast<LONG>(Send(TBM_GETRANGEMIN));
        LONG max = static_cast<LONG>(Send(TBM_GETRANGEMAX));
        LONG x = c.left + (c.right - c.left) * (pos - min) / (max - min);
        return MAKELPARAM(x, (c.top + c.bottom) / 2);
    }
    Notification H(WORD code, WORD pos = 0) { return {WM_HSCROLL, code, pos, trackbar_}; }

    HWND parent_ = nullptr;
    HWND trackbar_ = nullptr;
    std::vector<Notification> notifications_;
};

TEST_F(TrackbarTest, RangesClampThePositionAndTheDefaultPageIsAFifth) {
    EXPECT_EQ(Send(TBM_GETRANGEMIN), 0);
    EXPECT_EQ(Send(TBM_GETRANGEMAX), 100);
    EXPECT_EQ(Pos(), 0);
    EXPECT_EQ(Send(TBM_GETLINESIZE), 1);
    EXPECT_EQ(Send(TBM_GETPAGESIZE), 20);

    Send(TBM_SETRANGE, TRUE, MAKELPARAM(1, 100));
    EXPECT_EQ(Pos(), 1);  // pulled up into the new range
    EXPECT_EQ(Send(TBM_GETPAGESIZE), 19);

    struct Row {
        LONG set;
        LONG expected;
    };
    for (Row row :
         {Row{50, 50}, Row{100, 100}, Row{101, 100}, Row{5000, 100}, Row{0, 1}, Row{-7, 1}}) {
        SCOPED_TRACE(row.set);
        Send(TBM_SETPOS, TRUE, row.set);
        EXPECT_EQ(Pos(), row.expected);
    }

    Send(TBM_SETRANGEMAX, TRUE, 10);
    EXPECT_EQ(Pos(), 1);
    Send(TBM_SETPOS, TRUE, 10);
    Send(TBM_SETRANGEMIN, TRUE, 0);
    EXPECT_EQ(Send(TBM_GETRANGEMIN), 0);
    EXPECT_EQ(Send(TBM_GETRANGEMAX), 10);
    EXPECT_EQ(Send(TBM_GETPAGESIZE), 2);
    Send(TBM_SETRANGEMAX, TRUE, 4);
    EXPECT_EQ(Pos(), 4);                  // pulled down
    EXPECT_EQ(Send(TBM_GETPAGESIZE), 1);  // never below one

    EXPECT_EQ(Send(TBM_SETPAGESIZE, 0, 3), 1);
    Send(TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    EXPECT_EQ(Send(TBM_GETPAGESIZE), 3);  // a page size that was set stays
    EXPECT_EQ(Send(TBM_SETLINESIZE, 0, 5), 1);
    EXPECT_TRUE(notifications_.empty());  // messages from the owner notify nobody
}

TEST_F(TrackbarTest, EachKeySendsItsCodeThenEndTrackOnRelease) {
    struct Row {
        const char* name;
        LONG start;
        WPARAM key;
        std::vector<WORD> codes;
        LONG end;
    };
    const Row rows[] = {
        {"right", 5, VK_RIGHT, {TB_LINEDOWN, TB_ENDTRACK}, 6},
        {"down", 5, VK_DOWN, {TB_LINEDOWN, TB_ENDTRACK}, 6},
        {"left", 5, VK_LEFT, {TB_LINEUP, TB_ENDTRACK}, 4},
        {"up", 5, VK_UP, {TB_LINEUP, TB_ENDTRACK}, 4},
        {"page up", 5, VK_PRIOR, {TB_PAGEUP, TB_ENDTRACK}, 3},
        {"page down", 5, VK_NEXT, {TB_PAGEDOWN, TB_ENDTRACK}, 7},
        {"home", 5, VK_HOME, {TB_TOP, TB_ENDTRACK}, 0},
        {"end", 5, VK_END, {TB_BOTTOM, TB_ENDTRACK}, 10},
        {"page up clamped", 1, VK_PRIOR, {TB_PAGEUP, TB_ENDTRACK}, 0},
        {"page down clamped", 9, VK_NEXT, {TB_PAGEDOWN, TB_ENDTRACK}, 10},
        {"left at the minimum", 0, VK_LEFT, {TB_ENDTRACK}, 0},
        {"home at the minimum", 0, VK_HOME, {TB_ENDTRACK}, 0},
        {"right at the maximum", 10, VK_RIGHT, {TB_ENDTRACK}, 10},
        {"end at the maximum", 10, VK_END, {TB_ENDTRACK}, 10},
        {"another key", 5, 'A', {}, 5},
        {"tab", 5, VK_TAB, {}, 5},
    };
    Send(TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Send(TBM_SETPOS, TRUE, row.start);
        notifications_.clear();
        Send(WM_KEYDOWN, row.key, 1);
        Send(WM_KEYUP, row.key, 1);
        std::vector<Notification> expected;
        for (WORD code : row.codes) expected.push_back(H(code));
        EXPECT_EQ(notifications_, expected);
        EXPECT_EQ(Pos(), row.end);
    }
}

TEST_F(TrackbarTest, HeldKeyRepeatsItsCodeAndEndsTrackingOnce) {
    Send(TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    Send(TBM_SETPOS, TRUE, 8);
    for (int i = 0; i < 3; ++i) Send(WM_KEYDOWN, VK_RIGHT, 1);  // auto-repeat
    Send(WM_KEYUP, VK_RIGHT, 1);
    EXPECT_EQ(notifications_,
              (std::vector<Notification>{H(TB_LINEDOWN), H(TB_LINEDOWN), H(TB_ENDTRACK)}));
    EXPECT_EQ(Pos(), 10);
    EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_WANTARROWS);
}

TEST_F(TrackbarTest, DragTracksEachNewPositionThenReportsItAndEnds) {
    Send(TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    Send(TBM_SETPOS, TRUE, 5);
    RECT thumb = Rect(TBM_GETTHUMBRECT);
    LPARAM grip = MAKELPARAM((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    EXPECT_EQ(grip, ChannelPoint(5));  // the thumb sits over its position

    Send(WM_LBUTTONDOWN, MK_LBUTTON, grip);
    EXPECT_EQ(GetFocus(), trackbar_);
    EXPECT_EQ(GetCapture(), trackbar_);
    EXPECT_TRUE(notifications_.empty());
    Send(WM_MOUSEMOVE, MK_LBUTTON, ChannelPoint(8));
    Send(WM_MOUSEMOVE, MK_LBUTTON, ChannelPoint(8));      // no change, no notification
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1000, 0));  // far beyond the right end
    Send(WM_MOUSEMOVE, MK_LBUTTON, ChannelPoint(9));
    Send(WM_LBUTTONUP, 0, ChannelPoint(9));
    EXPECT_EQ(notifications_, (std::vector<Notification>{H(TB_THUMBTRACK, 8), H(TB_THUMBTRACK, 10),
                                                         H(TB_THUMBTRACK, 9),
                                                         H(TB_THUMBPOSITION, 9), H(TB_ENDTRACK)}));
    EXPECT_EQ(Pos(), 9);
    EXPECT_EQ(GetCapture(), nullptr);

    notifications_.clear();
    Send(WM_MOUSEMOVE, 0, ChannelPoint(2));  // no button, no drag
    EXPECT_TRUE(notifications_.empty());
}

TEST_F(TrackbarTest, PressOnTheChannelPagesTowardsItAndEndsOnRelease) {
    Send(TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    Send(TBM_SETPOS, TRUE, 50);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, ChannelPoint(90));
    Send(WM_LBUTTONUP, 0, ChannelPoint(90));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, ChannelPoint(0));
    Send(WM_LBUTTONUP, 0, ChannelPoint(0));
    EXPECT_EQ(notifications_, (std::vector<Notification>{H(TB_PAGEDOWN), H(TB_ENDTRACK),
                                                         H(TB_PAGEUP), H(TB_ENDTRACK)}));
    EXPECT_EQ(Pos(), 50);
}

TEST_F(TrackbarTest, DisplayHearsOfEachChangeOfRangeOrPosition) {
    struct Driver : winapi::DisplayDriver {
        HWND watched;
        std::vector<LRESULT> positions;  // read back from inside each notification
        void WindowChanged(HWND hwnd, winapi::DisplayChange change) override {
            if (hwnd == watched && change == winapi::DisplayChange::StateChanged) {
                positions.push_back(SendMessageW(hwnd, TBM_GETPOS, 0, 0));
            }
        }
    } driver;
    driver.watched = trackbar_;
    auto* before = winapi::SetDisplayDriver(&driver);
    Send(TBM_SETPOS, TRUE, 7);
    Send(TBM_SETPOS, TRUE, 7);  // no change, nothing to redraw
    Send(WM_KEYDOWN, VK_END, 0);
    Send(TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
    winapi::SetDisplayDriver(before);
    EXPECT_EQ(driver.positions, (std::vector<LRESULT>{7, 100, 50}));
}

TEST_F(TrackbarTest, VerticalTrackbarNotifiesWithVScroll) {
    HWND vertical = Make(TBS_VERT);
    SendMessageW(vertical, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(notifications_.size(), 1u);
    EXPECT_EQ(notifications_[0], (Notification{WM_VSCROLL, TB_LINEDOWN, 0, vertical}));
    EXPECT_EQ(SendMessageW(vertical, TBM_GETPOS, 0, 0), 1);
}

}  // namespace
