// SPDX-License-Identifier: ISC
// The settings dialog's templates as the build compiles them, the plug-in's own and the sample
// language module's, built into dialogs through CreateDialogParamW.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/HostWindow.h"
#include "support/ScopedMachineRoot.h"

namespace {

INT_PTR CALLBACK AcceptingProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

HMODULE LoadAsData(const char* path) {
    const std::string text(path);
    return LoadLibraryExW(std::wstring(text.begin(), text.end()).c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

std::wstring ClassOf(HWND window) {
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

struct Control {
    int id;
    std::wstring className;
    std::wstring ownText;     // in the plug-in's template
    std::wstring germanText;  // in the sample language module
    RECT units;               // x, y, width, height in dialog units
    DWORD style;
};

constexpr DWORD kTrackbar = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_RIGHT;

// Template order, which is also the order of the children.
const std::vector<Control> kControls = {
    {24600, L"msctls_trackbar32", L"Slider1", L"Slider1", {64, 3, 112, 14}, kTrackbar},
    {24601, L"msctls_trackbar32", L"Slider2", L"Slider2", {64, 21, 112, 15}, kTrackbar},
    {24617, L"Static", L"Frequency", L"Frequenz", {7, 6, 54, 8}, kLabel},
    {24618, L"Static", L"50%", L"50%", {44, 24, 17, 8}, kLabel},
    {24614, L"Static", L"10.0 Hz", L"10.0 Hz", {180, 7, 56, 8}, kLabel},
    {24615, L"Static", L"50%", L"50%", {219, 24, 17, 8}, kLabel},
    {24602, L"msctls_trackbar32", L"Slider2", L"Slider2", {64, 40, 112, 15}, kTrackbar},
    {24619, L"Static", L"Depth", L"Tiefe", {7, 42, 54, 10}, kLabel},
    {24616, L"Static", L"mS", L"mS", {180, 42, 56, 8}, kLabel},
    {24620, L"Button", L"", L"", {4, 0, 240, 57}, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
    {24622, L"Static", L"Wet:", L"Nass:", {179, 24, 38, 8}, kLabel},
    {24621, L"Static", L"Dry:", L"Trocken:", {7, 24, 33, 8}, kLabel},
};

// Where the sample language module places a control elsewhere: the dry row moves right, so that
// "Trocken:" keeps clear of the group box's frame.
RECT UnitsIn(bool german, const Control& control) {
    if (german && control.id == 24621) return {10, 24, 33, 8};
    if (german && control.id == 24618) return {46, 24, 17, 8};
    return control.units;
}

class DialogTemplate : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { ASSERT_NE(parent, nullptr); }

    ScopedMachineRoot machine;
    testing_support::HostWindow host;  // for the dialogs to be children of
    HWND parent = host.get();
};

TEST_P(DialogTemplate, ControlsTextsPositionsAndStyles) {
    const bool german = GetParam();
    HMODULE module = LoadAsData(german ? GERMAN_RES : PLUGIN_RES);
    ASSERT_NE(module, nullptr);
    const WORD language = german ? MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT)
                                 : MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);
    EXPECT_NE(FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(24600), language), nullptr);

    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(24600), parent, AcceptingProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetParent(dialog), parent);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)) & (WS_CHILD | WS_VISIBLE),
              static_cast<DWORD>(WS_CHILD))
        << "a hidden child";
    RECT dialogUnits{0, 0, 248, 61}, dialogRect;
    MapDialogRect(dialog, &dialogUnits);
    GetWindowRect(dialog, &dialogRect);
    EXPECT_EQ(dialogRect.right - dialogRect.left, dialogUnits.right);
    EXPECT_EQ(dialogRect.bottom - dialogRect.top, dialogUnits.bottom);

    HWND child = GetWindow(dialog, GW_CHILD);
    for (const Control& control : kControls) {
        SCOPED_TRACE(control.id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), control.id);
        EXPECT_EQ(GetDlgItem(dialog, control.id), child);
        EXPECT_EQ(ClassOf(child), control.className);
        EXPECT_EQ(TextOf(child), german ? control.germanText : control.ownText);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)), control.style);
        RECT expected = UnitsIn(german, control), actual;
        MapDialogRect(dialog, &expected);
        GetWindowRect(child, &actual);
        EXPECT_EQ(actual.left - dialogRect.left, expected.left);
        EXPECT_EQ(actual.top - dialogRect.top, expected.top);
        // Position and size are converted each on its own, as the platform does.
        EXPECT_EQ(actual.right - actual.left, expected.right);
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "more controls than the template's twelve";
    DestroyWindow(dialog);
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(OwnAndGerman, DialogTemplate, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "German" : "Own"; });

TEST(DialogFromResource, RefusalsAndTexts) {
    ScopedMachineRoot machine;
    HMODULE bad = LoadAsData(BAD_DIALOGS_RES);
    ASSERT_NE(bad, nullptr);
    HMODULE own = LoadAsData(PLUGIN_RES);
    struct Row {
        const char* what;
        HMODULE module;
        int id;
        DWORD error;
    };
    const Row rows[] = {
        {"no such template", own, 24601, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"module without dialogs", GetModuleHandleW(nullptr), 24600, ERROR_RESOURCE_DATA_NOT_FOUND},
        {"bytes that are no template", bad, 100, ERROR_INVALID_DATA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetLastError(0);
        EXPECT_EQ(
            CreateDialogParamW(row.module, MAKEINTRESOURCEW(row.id), nullptr, AcceptingProc, 0),
            nullptr);
        EXPECT_EQ(GetLastError(), row.error);
    }
    // A control of an unknown class fails the whole dialog.
    EXPECT_EQ(CreateDialogParamW(bad, MAKEINTRESOURCEW(101), nullptr, AcceptingProc, 0), nullptr);
    // Texts come through whole, whatever their characters.
    {
        const testing_support::HostWindow host;
        HWND translated =
            CreateDialogParamW(bad, MAKEINTRESOURCEW(102), host.get(), AcceptingProc, 0);
        ASSERT_NE(translated, nullptr);
        EXPECT_EQ(TextOf(GetDlgItem(translated, 1)), L"Verzögerung ½ – ✓");
    }
    FreeLibrary(own);
    FreeLibrary(bad);
}

}  // namespace
