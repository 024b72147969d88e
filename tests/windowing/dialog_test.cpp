// SPDX-License-Identifier: ISC
// Dialogs built from template bytes: the messages of creation, control positions in pixels from
// dialog units, failure on a control that cannot be made or on truncated bytes, and keyboard
// navigation between the controls.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <winapi/display.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dialog_template.h"
#include "window_test_support.h"

namespace {

using testing_support::DialogTemplateWriter;
using testing_support::RecordedMessageName;
using testing_support::TemplateItem;

constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_RIGHT;
constexpr DWORD kSliderStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS;

std::vector<std::wstring> seen;  // "class:message" or "proc:message"
WPARAM initFocusArgument = 0;
LPARAM initParamArgument = 0;
INT_PTR initResult = TRUE;
std::vector<std::pair<WORD, HWND>> scrolls;

INT_PTR CALLBACK RecordingDialogProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!RecordedMessageName(msg).empty()) seen.push_back(L"proc:" + RecordedMessageName(msg));
    if (msg == WM_INITDIALOG) {
        initFocusArgument = wParam;
        initParamArgument = lParam;
        return initResult;
    }
    if (msg == WM_HSCROLL) {
        scrolls.emplace_back(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return TRUE;
    }
    return FALSE;
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!RecordedMessageName(msg).empty()) seen.push_back(L"class:" + RecordedMessageName(msg));
    return DefDlgProcW(hwnd, msg, wParam, lParam);
}

// A dialog shaped like a settings panel: two sliders, labels and a group box around them.
std::vector<BYTE> PanelTemplate(const std::wstring& dialogClass = L"", DWORD extraStyle = 0,
                                const std::wstring& thirdClass = L"") {
    DialogTemplateWriter w(WS_CHILD | DS_SETFONT | extraStyle, 0, 0, 248, 61);
    w.Header(dialogClass, L"");
    w.Item({kSliderStyle, 64, 3, 112, 14, 100, TRACKBAR_CLASSW, 0, L"Slider1"});
    w.Item({kLabelStyle, 7, 6, 54, 8, 101, L"", 0x0082, L"Frequency"});
    w.Item({kSliderStyle, 64, 21, 112, 15, 102, thirdClass.empty() ? TRACKBAR_CLASSW : thirdClass,
            0, L"Slider2"});
    w.Item({WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 4, 0, 240, 57, 103, L"", 0x0080, L""});
    return w.Bytes();
}

class DialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing_support::RegisterTestClass(L"LoggedDialog", DialogClassProc, DLGWINDOWEXTRA);
    }
    void SetUp() override {
        seen.clear();
        scrolls.clear();
        initResult = TRUE;
        host_ = CreateWindowExW(0, L"Static", L"host", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
    }
    void TearDown() override {
        DestroyWindow(host_);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND Create(const std::vector<BYTE>& bytes, LPARAM param = 0) {
        return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                          host_, RecordingDialogProc, param);
    }
    size_t WindowCount() { return winapi::SnapshotWindows().size(); }

    HWND host_ = nullptr;
};

RECT RectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

void ExpectRect(HWND hwnd, LONG left, LONG top, LONG right, LONG bottom) {
    RECT r = RectOf(hwnd);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST_F(DialogTest, ControlsSitAtTheirTemplatePositionsInPixelsOfTheFont) {
    auto bytes = PanelTemplate();
    HWND dialog = Create(bytes);
    ASSERT_NE(dialog, nullptr);
    // 8-point font: 6 by 13 pixel base units; x * 6 / 4 and y * 13 / 8, rounded.
    ExpectRect(dialog, 0, 0, 372, 99);
    ExpectRect(GetDlgItem(dialog, 100), 96, 5, 264, 28);
    ExpectRect(GetDlgItem(dialog, 101), 11, 10, 92, 23);
    ExpectRect(GetDlgItem(dialog, 102), 96, 34, 264, 58);
    ExpectRect(GetDlgItem(dialog, 103), 6, 0, 366, 93);
    RECT du{7, 6, 7 + 54, 6 + 8};
    ASSERT_TRUE(MapDialogRect(dialog, &du));
    EXPECT_EQ(du.left, 11);
    EXPECT_EQ(du.bottom, 23);

    MoveWindow(host_, 30, 40, 640, 480, TRUE);
    ExpectRect(GetDlgItem(dialog, 100), 126, 45, 294, 68);  // children follow their parents

    std::vector<std::wstring> classes;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t name[32];
        GetClassNameW(c, name, 32);
        classes.push_back(name);
    }
    EXPECT_EQ(classes, (std::vector<std::wstring>{L"msctls_trackbar32", L"Static",
                                                  L"msctls_trackbar32", L"Button"}));
    wchar_t text[32];
    GetDlgItemTextW(dialog, 101, text, 32);
    EXPECT_STREQ(text, L"Frequency");
    EXPECT_EQ(GetParent(dialog), host_);
}

TEST_F(DialogTest, LargerFontsScaleTheUnits) {
    DialogTemplateWriter w(WS_CHILD | DS_SETFONT, 0, 0, 100, 40);
    w.Header(L"", L"", 12, L"Sans");
    w.Item({kLabelStyle, 4, 8, 40, 8, 1, L"", 0x0082, L"x"});
    auto bytes = w.Bytes();
    HWND dialog = Create(bytes);
    ASSERT_NE(dialog, nullptr);
    // 12 points are 16 pixels: base units 9 by 19.
    ExpectRect(dialog, 0, 0, 225, 95);
    ExpectRect(GetDlgItem(dialog, 1), 9, 19, 99, 38);
}

TEST_F(DialogTest, CreationSendsWindowMessagesThenFontThenInitDialogWithTheFirstTabStop) {
    auto bytes = PanelTemplate(L"LoggedDialog");
    HWND dialog = Create(bytes, 0x5150);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"class:NCCREATE", L"class:CREATE", L"class:SETFONT",
                                               L"proc:SETFONT", L"class:INITDIALOG",
                                               L"proc:INITDIALOG"}));
    HWND first = GetDlgItem(dialog, 100);
    EXPECT_EQ(reinterpret_cast<HWND>(initFocusArgument), first);
    EXPECT_EQ(initParamArgument, 0x5150);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_FALSE(IsWindowVisible(dialog));  // WS_CHILD without WS_VISIBLE: created hidden

    seen.clear();
    DestroyWindow(host_);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"class:DESTROY", L"proc:DESTROY",
                                               L"class:NCDESTROY", L"proc:NCDESTROY"}));
    EXPECT_FALSE(IsWindow(first));
}

TEST_F(DialogTest, InitDialogReturningFalseLeavesTheFocusAlone) {
    initResult = FALSE;
    SetFocus(host_);
    auto bytes = PanelTemplate();
    ASSERT_NE(Create(bytes), nullptr);
    EXPECT_EQ(GetFocus(), host_);
}

TEST_F(DialogTest, VisibleTemplateIsShownAfterInitialisation) {
    auto bytes = PanelTemplate(L"", WS_VISIBLE);
    HWND dialog = Create(bytes);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
}

TEST_F(DialogTest, ControlThatCannotBeCreatedFailsTheDialogUnlessNoFailCreate) {
    size_t before = WindowCount();
    auto failing = PanelTemplate(L"LoggedDialog", 0, L"NoSuchControl");
    SetLastError(0);
    EXPECT_EQ(Create(failing), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(WindowCount(), before);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"class:NCCREATE", L"class:CREATE", L"class:SETFONT",
                                               L"proc:SETFONT", L"class:DESTROY", L"proc:DESTROY",
                                               L"class:NCDESTROY", L"proc:NCDESTROY"}));

    auto tolerant = PanelTemplate(L"", DS_NOFAILCREATE, L"NoSuchControl");
    HWND dialog = Create(tolerant);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 102), nullptr);
    EXPECT_NE(GetDlgItem(dialog, 103), nullptr);
}

TEST_F(DialogTest, EveryTruncationOfTheTemplateIsRefusedWithoutCreatingAWindow) {
    auto bytes = PanelTemplate();
    size_t before = WindowCount();
    for (size_t size = 0; size < bytes.size(); ++size) {
        SetLastError(0);
        HWND dialog = CreateDialogIndirectParamSizedW(nullptr, bytes.data(), size, host_,
                                                      RecordingDialogProc, 0);
        if (dialog != nullptr) {
            ADD_FAILURE() << "created from " << size << " of " << bytes.size() << " bytes";
            DestroyWindow(dialog);
            continue;
        }
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << size;
    }
    EXPECT_EQ(WindowCount(), before);
    EXPECT_TRUE(seen.empty());
    HWND whole = CreateDialogIndirectParamSizedW(nullptr, bytes.data(), bytes.size(), host_,
                                                 RecordingDialogProc, 0);
    EXPECT_NE(whole, nullptr);
}

TEST_F(DialogTest, OldTemplateFormIsReadToo) {
    // DLGTEMPLATE: style, extended style, count, rectangle, no menu, no class, title "",
    // 8-point "A"; one DLGITEMTEMPLATE: style, extended style, rectangle, WORD id, Static by
    // ordinal, title "Hi", no creation data.
    std::vector<BYTE> bytes = {
        0x40, 0x00, 0x00, 0x40, 0,   0, 0,   0, 1,   0, 0, 0, 0,  0, 40, 0, 16, 0,  // head
        0,    0,    0,    0,    0,   0, 8,   0, 'A', 0, 0, 0, 0,  0,  // names, font, pad
        0x00, 0x00, 0x00, 0x50, 0,   0, 0,   0, 4,   0, 8, 0, 20, 0, 8,  0, 7,  0,  // item head
        0xFF, 0xFF, 0x82, 0x00, 'H', 0, 'i', 0, 0,   0, 0, 0};
    HWND dialog = CreateDialogIndirectParamSizedW(nullptr, bytes.data(), bytes.size(), host_,
                                                  RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND item = GetDlgItem(dialog, 7);
    ASSERT_NE(item, nullptr);
    wchar_t text[8];
    GetWindowTextW(item, text, 8);
    EXPECT_STREQ(text, L"Hi");
    ExpectRect(item, 6, 13, 36, 26);
}

TEST_F(DialogTest, TabStopsCycleInTemplateOrderSkippingDisabledAndPlainControls) {
    DialogTemplateWriter w(WS_CHILD | DS_SETFONT, 0, 0, 100, 100);
    w.Header(L"", L"");
    w.Item({kSliderStyle, 0, 0, 50, 10, 1, TRACKBAR_CLASSW, 0, L""});
    w.Item({kLabelStyle, 0, 10, 50, 10, 2, L"", 0x0082, L"label"});
    w.Item({kSliderStyle | WS_DISABLED, 0, 20, 50, 10, 3, TRACKBAR_CLASSW, 0, L""});
    w.Item({kSliderStyle, 0, 30, 50, 10, 4, TRACKBAR_CLASSW, 0, L""});
    w.Item({kSliderStyle & ~WS_VISIBLE, 0, 40, 50, 10, 5, TRACKBAR_CLASSW, 0, L""});
    w.Item({kSliderStyle, 0, 50, 50, 10, 6, TRACKBAR_CLASSW, 0, L""});
    auto bytes = w.Bytes();
    HWND d = Create(bytes);
    ASSERT_NE(d, nullptr);
    auto item = [&](int id) { return GetDlgItem(d, id); };
    EXPECT_EQ(GetNextDlgTabItem(d, nullptr, FALSE), item(1));
    EXPECT_EQ(GetNextDlgTabItem(d, nullptr, TRUE), item(6));
    EXPECT_EQ(GetNextDlgTabItem(d, item(1), FALSE), item(4));
    EXPECT_EQ(GetNextDlgTabItem(d, item(4), FALSE), item(6));
    EXPECT_EQ(GetNextDlgTabItem(d, item(6), FALSE), item(1));
    EXPECT_EQ(GetNextDlgTabItem(d, item(1), TRUE), item(6));
    EXPECT_EQ(GetNextDlgTabItem(d, item(2), FALSE), item(4));  // from a control that is no stop

    // Through the queue, as a message loop delivers keys: Tab, then Shift+Tab, then an arrow key
    // that the focused trackbar takes.
    ASSERT_EQ(GetFocus(), item(1));
    auto key = [&](UINT msg, WPARAM vk) { PostMessageW(GetFocus(), msg, vk, 0); };
    key(WM_KEYDOWN, VK_TAB);
    key(WM_KEYUP, VK_TAB);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) EXPECT_TRUE(IsDialogMessageW(d, &m));
    EXPECT_EQ(GetFocus(), item(4));
    key(WM_KEYDOWN, VK_SHIFT);
    key(WM_KEYDOWN, VK_TAB);
    key(WM_KEYUP, VK_TAB);
    key(WM_KEYUP, VK_SHIFT);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) EXPECT_TRUE(IsDialogMessageW(d, &m));
    EXPECT_EQ(GetFocus(), item(1));
    key(WM_KEYDOWN, VK_RIGHT);
    key(WM_KEYUP, VK_RIGHT);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) EXPECT_TRUE(IsDialogMessageW(d, &m));
    EXPECT_EQ(scrolls,
              (std::vector<std::pair<WORD, HWND>>{{TB_LINEDOWN, item(1)}, {TB_ENDTRACK, item(1)}}));
    EXPECT_EQ(SendMessageW(item(1), TBM_GETPOS, 0, 0), 1);

    MSG foreign{host_, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_FALSE(IsDialogMessageW(d, &foreign));  // not the dialog's
}

}  // namespace
