// SPDX-License-Identifier: ISC
// The settings window's value labels hold their longest texts whole in the font the platform
// gives the dialog: at every slider's ends, each label's text, measured with the label's own font,
// fits the label's width.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/HostWindow.h"
#include "support/LoadedPlugin.h"

namespace {

constexpr int kRateSlider = 24600, kMixSlider = 24601, kDepthSlider = 24602;
constexpr int kRateLabel = 24614, kWetLabel = 24615, kDepthLabel = 24616, kDryLabel = 24618;

std::wstring Text(HWND control) {
    wchar_t text[64] = {};
    GetWindowTextW(control, text, 64);
    return text;
}

// The width that `control`'s text takes in `control`'s font, in pixels.
LONG TextWidth(HWND control) {
    const std::wstring text = Text(control);
    HDC dc = GetDC(control);
    HGDIOBJ before =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return size.cx;
}

TEST(SettingsLabels, TheLongestTextsFitTheirLabels) {
    testing_support::LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();
    testing_support::HostWindow host;
    EffectSettings source{};
    source.frequency = 5.0;
    source.dryLevel = 0.5;
    source.depth = 50;
    EffectSettings* record = nullptr;
    ASSERT_EQ(1, api.copySettings(&record, &source));
    HWND dialog = api.createSettingsWindow(host.get(), record);
    ASSERT_NE(nullptr, dialog);
    const struct {
        int slider;
        int position;
    } moves[] = {{kMixSlider, 0},    {kMixSlider, 10},  {kMixSlider, 5},    {kRateSlider, 1},
                 {kRateSlider, 100}, {kDepthSlider, 1}, {kDepthSlider, 100}};
    for (const auto& move : moves) {
        HWND trackbar = GetDlgItem(dialog, move.slider);
        SendMessageW(trackbar, TBM_SETPOS, TRUE, move.position);
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                     reinterpret_cast<LPARAM>(trackbar));
        for (int label : {kRateLabel, kDryLabel, kWetLabel, kDepthLabel}) {
            HWND control = GetDlgItem(dialog, label);
            RECT client{};
            GetClientRect(control, &client);
            const std::wstring text = Text(control);
            SCOPED_TRACE(std::string(text.begin(), text.end()));
            EXPECT_LE(TextWidth(control), client.right);
        }
    }
    DestroyWindow(dialog);
    api.free(record);
}

}  // namespace
