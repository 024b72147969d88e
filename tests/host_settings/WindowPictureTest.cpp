// SPDX-License-Identifier: ISC
// Windows drawn as text: a dialog built from a template, with each kind of control the picture
// knows, at its template position in character cells of the dialog's font.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/settings/DisplayWidth.h"
#include "host/settings/WindowPicture.h"
#include "windowing/dialog_template.h"

namespace {

using host::settings::CellSize;
using host::settings::DialogCellSize;
using host::settings::DrawWindows;
using host::settings::PlainText;
using testing_support::DialogTemplateWriter;

constexpr WORD kButton = 0x0080, kStatic = 0x0082;
constexpr int kSliderId = 10, kButtonId = 11;

INT_PTR CALLBACK FocusFirstStop(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// 120 by 40 dialog units in an 8 point font: 30 by 5 cells of 4 by 8 units.
class WindowPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        DialogTemplateWriter writer(WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 120, 40);
        writer.Header(L"", L"Picture")
            .Item({child | BS_GROUPBOX, 0, 0, 120, 40, 1, L"", kButton, L"&Group"})
            .Item({child | SS_LEFT, 8, 8, 40, 8, 2, L"", kStatic, L"Left"})
            .Item({child | SS_RIGHT, 72, 8, 40, 8, 3, L"", kStatic, L"Right"})
            .Item({child | SS_CENTER, 8, 16, 48, 8, 4, L"", kStatic, L"Mid"})
            .Item({child | SS_LEFT, 64, 16, 16, 8, 5, L"", kStatic, L"Truncated"})
            .Item({child | SS_LEFT | SS_NOPREFIX, 84, 16, 28, 8, 6, L"", kStatic, L"A&B"})
            .Item({child | WS_TABSTOP, 8, 24, 64, 12, kSliderId, TRACKBAR_CLASSW, 0, L""})
            .Item({child | BS_PUSHBUTTON, 80, 24, 32, 12, kButtonId, L"", kButton, L"&&Go"})
            .Item({WS_CHILD | SS_LEFT, 8, 24, 40, 8, 7, L"", kStatic, L"Hidden"});
        const std::vector<BYTE>& bytes = writer.Bytes();
        dialog = CreateDialogIndirectParamSizedW(nullptr, bytes.data(), bytes.size(), nullptr,
                                                 FocusFirstStop, 0);
        ASSERT_NE(dialog, nullptr);
        slider = GetDlgItem(dialog, kSliderId);
        SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        SendMessageW(slider, TBM_SETPOS, TRUE, 5);
    }
    void TearDown() override { DestroyWindow(dialog); }

    std::wstring Drawn() { return PlainText(DrawWindows(dialog, DialogCellSize(dialog))); }

    HWND dialog = nullptr;
    HWND slider = nullptr;
};

// Wide characters take two cells and combining marks none, so that the frame stays straight and
// each text stays within its control.
TEST(WindowPictureWideText, EveryLineKeepsThePicturesWidth) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    DialogTemplateWriter writer(WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 120, 32);
    writer.Header(L"", L"Picture")
        .Item({child | BS_GROUPBOX, 0, 0, 120, 32, 1, L"", kButton, L"\uFF36\uFF49\uFF42 Vibrato"})
        .Item({child | SS_LEFT, 8, 8, 44, 8, 2, L"", kStatic,
               L"\u65E5\u672C\u8A9E\u306E\u6587\u5B57"})
        .Item({child | SS_RIGHT, 60, 8, 52, 8, 3, L"", kStatic, L"Cafe\u0301 \u00FC"})
        .Item({child | SS_CENTER, 8, 16, 104, 8, 4, L"", kStatic, L"\u4E2D\u6587 mixed"});
    const std::vector<BYTE>& bytes = writer.Bytes();
    HWND dialog = CreateDialogIndirectParamSizedW(nullptr, bytes.data(), bytes.size(), nullptr,
                                                  FocusFirstStop, 0);
    ASSERT_NE(dialog, nullptr);
    const host::settings::WindowPicture picture = DrawWindows(dialog, DialogCellSize(dialog));
    DestroyWindow(dialog);
    ASSERT_EQ(picture.columns(), 30);
    for (const std::wstring& line : picture.lines) {
        EXPECT_EQ(host::settings::Columns(host::settings::Shown(line)), 30);
    }
    const std::wstring text = PlainText(picture);
    // 11 cells of control hold five of the six two-cell characters.
    EXPECT_NE(text.find(L"| \u65E5\u672C\u8A9E\u306E\u6587 "), std::wstring::npos) << text;
    EXPECT_EQ(text.find(L"\u5B57"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"+- \uFF36\uFF49\uFF42 Vibrato -"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Cafe \u00FC |"), std::wstring::npos) << text;
}

TEST_F(WindowPicture, DrawsEachControlAtItsPlaceInCells) {
    const CellSize cell = DialogCellSize(dialog);
    EXPECT_EQ(cell.width, 6);
    EXPECT_EQ(cell.height, 13);
    EXPECT_EQ(Drawn(),
              L"+- Group --------------------+\n"
              L"| Left                 Right |\n"
              L"|     Mid       Trun A&B     |\n"
              L"| >-------#------<   [&Go]   |\n"
              L"+----------------------------+\n");
}

TEST_F(WindowPicture, TheThumbFollowsThePositionAndTheMarksFollowTheFocus) {
    const struct {
        int position;
        const wchar_t* row;
    } rows[] = {
        {0, L"| >#-------------<   [&Go]   |"},
        {1, L"| >-#------------<   [&Go]   |"},
        {9, L"| >------------#-<   [&Go]   |"},
        {10, L"| >-------------#<   [&Go]   |"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        SendMessageW(slider, TBM_SETPOS, TRUE, row.position);
        const host::settings::WindowPicture picture = DrawWindows(dialog, DialogCellSize(dialog));
        ASSERT_EQ(picture.rows(), 5);
        EXPECT_EQ(picture.lines[3], row.row);
        EXPECT_EQ(picture.focusRow, 3);
        EXPECT_EQ(picture.focusColumn, 2);
        EXPECT_EQ(picture.focusLength, 16);
    }

    SetFocus(GetDlgItem(dialog, kButtonId));
    const host::settings::WindowPicture picture = DrawWindows(dialog, DialogCellSize(dialog));
    EXPECT_EQ(picture.lines[3], L"|  -------------#    [&Go]   |");
    EXPECT_EQ(picture.focusRow, 3);
    EXPECT_EQ(picture.focusColumn, 20);
}

TEST_F(WindowPicture, HiddenWindowsAreLeftOut) {
    ShowWindow(slider, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, 7), SW_SHOW);
    const host::settings::WindowPicture picture = DrawWindows(dialog, DialogCellSize(dialog));
    EXPECT_EQ(picture.lines[3], L"| Hidden             [&Go]   |");
    EXPECT_EQ(picture.focusRow, -1);

    ShowWindow(dialog, SW_HIDE);
    EXPECT_EQ(Drawn(), std::wstring(5, L'\n'));
}

}  // namespace
