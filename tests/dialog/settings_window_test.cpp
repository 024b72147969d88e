// SPDX-License-Identifier: ISC
// The plug-in's settings window, opened from the real Plugin.so and driven only through messages,
// as a host and a person drive it: trackbar messages, keys and mouse drags to the sliders, scroll
// notifications to the dialog, and the host's message loop for what the window posts back.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "plugin/PluginApi.h"
#include "support/HostWindow.h"
#include "support/LoadedPlugin.h"
#include "support/ScopedMachineRoot.h"

namespace {

constexpr int kRate = 24600, kMix = 24601, kDepth = 24602;
constexpr int kRateLabel = 24614, kWetLabel = 24615, kDepthLabel = 24616, kDryLabel = 24618;
constexpr WPARAM kNotification = 0x04000000;

// Plug-in entry points, from one load of Plugin.so for the whole program, kept loaded to the end
// as a host keeps it: it starts up on a machine without "Language.ini", so the dialog is its own.
const testing_support::EntryPoints& Loaded() {
    static const testing_support::EntryPoints& api =
        [] {
            ScopedMachineRoot machine;
            return new testing_support::LoadedPlugin;
        }()
            ->api();
    return api;
}

struct Posted {
    HWND to;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Posted> commands;

LRESULT CALLBACK HostProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) commands.push_back({window, wParam, lParam});
    return DefWindowProcW(window, msg, wParam, lParam);
}

class SettingsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        hostWindow.emplace(HostProc);
        host = hostWindow->get();
        ASSERT_NE(host, nullptr);
        commands.clear();
    }
    void TearDown() override {
        hostWindow.reset();
        Pump();
        for (EffectSettings* record : records) Loaded().free(record);
    }

    EffectSettings* NewRecord(double frequency, double dryLevel, int32_t depth) {
        EffectSettings source{};
        source.frequency = frequency;
        source.dryLevel = dryLevel;
        source.depth = depth;
        EffectSettings* record = nullptr;
        EXPECT_EQ(Loaded().copySettings(&record, &source), 1);
        records.push_back(record);
        return record;
    }
    HWND Open(EffectSettings* record) {
        HWND dialog = Loaded().createSettingsWindow(host, record);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // The host's message loop, until nothing is left.
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    static int Position(HWND dialog, int slider) {
        return static_cast<int>(SendMessageW(GetDlgItem(dialog, slider), TBM_GETPOS, 0, 0));
    }
    static std::wstring Text(HWND dialog, int id) {
        WCHAR text[64] = {};
        GetWindowTextW(GetDlgItem(dialog, id), text, 64);
        return text;
    }
    static std::vector<std::wstring> Labels(HWND dialog) {
        return {Text(dialog, kRateLabel), Text(dialog, kDryLabel), Text(dialog, kWetLabel),
                Text(dialog, kDepthLabel)};
    }
    // What a trackbar tells its dialog after its position changed, as it does for `code`.
    static void Scroll(HWND dialog, int slider, int code, int position) {
        HWND trackbar = GetDlgItem(dialog, slider);
        SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(code, position),
                     reinterpret_cast<LPARAM>(trackbar));
    }
    // A key pressed and released on a slider, through the queue.
    static void Key(HWND dialog, int slider, WPARAM key) {
        HWND trackbar = GetDlgItem(dialog, slider);
        PostMessageW(trackbar, WM_KEYDOWN, key, 0);
        PostMessageW(trackbar, WM_KEYUP, key, 0);
        Pump();
    }
    static std::vector<Posted> TakeCommands() {
        std::vector<Posted> taken;
        taken.swap(commands);
        return taken;
    }
    void ExpectNotifications(HWND dialog, size_t count) {
        const auto taken = TakeCommands();
        EXPECT_EQ(taken.size(), count);
        for (const Posted& posted : taken) {
            EXPECT_EQ(posted.to, host);
            EXPECT_EQ(posted.wParam, kNotification);
            EXPECT_EQ(posted.lParam, reinterpret_cast<LPARAM>(dialog));
        }
    }

    ScopedMachineRoot machine;
    std::optional<testing_support::HostWindow> hostWindow;
    HWND host = nullptr;
    std::vector<EffectSettings*> records;
};

TEST_F(SettingsWindow, OpensHiddenAtTheRecordsValues) {
    struct Row {
        double frequency, dryLevel;
        int32_t depth;
        int rate, mix, depthPosition;
        std::vector<std::wstring> labels;  // rate, dry, wet, depth
    };
    const Row rows[] = {
        {2.5, 1.0, 50, 25, 0, 50, {L"2.5 Hz", L"100%", L"0%", L"9.8 ms"}},
        {10.0, 0.0, 100, 100, 10, 100, {L"10.0 Hz", L"0%", L"100%", L"100.0 ms"}},
        {0.1, 0.5, 1, 1, 5, 1, {L"0.1 Hz", L"50%", L"50%", L"1.0 ms"}},
        // What a commit stores for mix positions 8 and 9 opens there again.
        {1.0, 1.0 - 8 / 10.0, 20, 10, 8, 20, {L"1.0 Hz", L"20%", L"80%", L"2.4 ms"}},
        {1.0, 1.0 - 9 / 10.0, 20, 10, 9, 20, {L"1.0 Hz", L"10%", L"90%", L"2.4 ms"}},
        // Values between positions open at the nearest one.
        {2.36, 0.26, 7, 24, 7, 7, {L"2.4 Hz", L"30%", L"70%", L"1.3 ms"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frequency);
        HWND dialog = Open(NewRecord(row.frequency, row.dryLevel, row.depth));
        EXPECT_FALSE(IsWindowVisible(dialog));
        EXPECT_EQ(GetParent(dialog), host);
        EXPECT_EQ(Position(dialog, kRate), row.rate);
        EXPECT_EQ(Position(dialog, kMix), row.mix);
        EXPECT_EQ(Position(dialog, kDepth), row.depthPosition);
        EXPECT_EQ(Labels(dialog), row.labels);
        DestroyWindow(dialog);
    }
    Pump();
    EXPECT_TRUE(TakeCommands().empty()) << "opening commits nothing";
}

TEST_F(SettingsWindow, RangesCaptionsAndFocus) {
    HWND dialog = Open(NewRecord(5.0, 0.5, 50));
    struct Row {
        int slider, min, max;
    };
    for (const Row& row : {Row{kRate, 1, 100}, Row{kMix, 0, 10}, Row{kDepth, 1, 100}}) {
        SCOPED_TRACE(row.slider);
        HWND trackbar = GetDlgItem(dialog, row.slider);
        EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), row.min);
        EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), row.max);
    }
    EXPECT_EQ(Text(dialog, 24617), L"Frequency");
    EXPECT_EQ(Text(dialog, 24619), L"Depth");
    EXPECT_EQ(Text(dialog, 24621), L"Dry:");
    EXPECT_EQ(Text(dialog, 24622), L"Wet:");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kRate));
}

// Each thumb stands where its position lies in its range, whatever range the trackbar had when
// its position was first set (a thumb placed for 3 of 0..100 is not where 3 of 0..10 is).
TEST_F(SettingsWindow, ThumbsStandAtTheirPositionsInTheirRanges) {
    HWND dialog = Open(NewRecord(2.5, 0.7, 50));
    struct Row {
        int slider, position, min, max;
    };
    for (const Row& row : {Row{kRate, 25, 1, 100}, Row{kMix, 3, 0, 10}, Row{kDepth, 50, 1, 100}}) {
        SCOPED_TRACE(row.slider);
        HWND trackbar = GetDlgItem(dialog, row.slider);
        ASSERT_EQ(Position(dialog, row.slider), row.position);
        RECT thumb, channel;
        SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        const double share = static_cast<double>(row.position - row.min) / (row.max - row.min);
        // The thumb's centre runs from half a thumb inside the channel's left end to half a
        // thumb inside its right end.
        const double width = thumb.right - thumb.left;
        const double expected =
            channel.left + width / 2 + share * (channel.right - channel.left - width);
        EXPECT_NEAR((thumb.left + thumb.right) / 2.0, expected, width / 2 + 1);
    }
}

TEST_F(SettingsWindow, OnlyThumbPositionAndEndTrackCommit) {
    EffectSettings* record = NewRecord(5.0, 0.5, 50);
    HWND dialog = Open(record);
    const int codes[] = {TB_LINEUP,     TB_LINEDOWN, TB_PAGEUP, TB_PAGEDOWN, TB_THUMBPOSITION,
                         TB_THUMBTRACK, TB_TOP,      TB_BOTTOM, TB_ENDTRACK};
    int position = 10;
    for (int code : codes) {
        SCOPED_TRACE(code);
        const bool commits = code == TB_THUMBPOSITION || code == TB_ENDTRACK;
        const double before = record->frequency;
        Scroll(dialog, kRate, code, ++position);
        EXPECT_EQ(Text(dialog, kRateLabel),
                  std::to_wstring(position / 10) + L"." + std::to_wstring(position % 10) + L" Hz")
            << "the label follows every code";
        // Nothing is written before the host's loop runs either: the record changes at once.
        EXPECT_EQ(record->frequency, commits ? position / 10.0 : before);
        EXPECT_TRUE(commands.empty()) << "posted, not sent";
        Pump();
        ExpectNotifications(dialog, commits ? 1 : 0);
    }
}

TEST_F(SettingsWindow, CommitsWriteAllThreeFields) {
    struct Row {
        const char* what;
        int slider, position;
        double frequency, dryLevel;
        int32_t depth;
        std::vector<std::wstring> labels;
    };
    // The record opens at rate 23 (2.3 Hz), mix 4, depth 60.
    const Row rows[] = {
        {"rate at 1", kRate, 1, 0.1, 0.6, 60, {L"0.1 Hz", L"60%", L"40%", L"15.6 ms"}},
        {"rate at 100", kRate, 100, 10.0, 0.6, 60, {L"10.0 Hz", L"60%", L"40%", L"15.6 ms"}},
        {"mix at 0", kMix, 0, 2.3, 1.0, 60, {L"2.3 Hz", L"100%", L"0%", L"15.6 ms"}},
        {"mix at 10", kMix, 10, 2.3, 0.0, 60, {L"2.3 Hz", L"0%", L"100%", L"15.6 ms"}},
        {"mix at 3", kMix, 3, 2.3, 1.0 - 3 / 10.0, 60, {L"2.3 Hz", L"70%", L"30%", L"15.6 ms"}},
        {"depth at 1", kDepth, 1, 2.3, 0.6, 1, {L"2.3 Hz", L"60%", L"40%", L"1.0 ms"}},
        {"depth at 100", kDepth, 100, 2.3, 0.6, 100, {L"2.3 Hz", L"60%", L"40%", L"100.0 ms"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EffectSettings* record = NewRecord(2.32, 0.6, 60);
        HWND dialog = Open(record);
        Scroll(dialog, row.slider, TB_ENDTRACK, row.position);
        EXPECT_EQ(record->frequency, row.frequency);
        EXPECT_EQ(record->dryLevel, row.dryLevel);
        EXPECT_EQ(record->depth, row.depth);
        EXPECT_EQ(Labels(dialog), row.labels);
        Pump();
        ExpectNotifications(dialog, 1);
        DestroyWindow(dialog);
    }
}

TEST_F(SettingsWindow, EveryCommittedPositionOpensAgainUnchanged) {
    EffectSettings* record = NewRecord(1.0, 1.0, 1);
    for (int position = 0; position <= 100; ++position) {
        SCOPED_TRACE(position);
        HWND first = Open(record);
        if (position >= 1) Scroll(first, kRate, TB_ENDTRACK, position);
        if (position <= 10) Scroll(first, kMix, TB_ENDTRACK, position);
        if (position >= 1) Scroll(first, kDepth, TB_ENDTRACK, position);
        HWND second = Open(record);
        EXPECT_EQ(Position(second, kRate), Position(first, kRate));
        EXPECT_EQ(Position(second, kMix), Position(first, kMix));
        EXPECT_EQ(Position(second, kDepth), Position(first, kDepth));
        DestroyWindow(first);
        DestroyWindow(second);
        Pump();
    }
}

TEST_F(SettingsWindow, KeysOnTheFocusedSliderCommitOncePerKey) {
    EffectSettings* record = NewRecord(5.0, 0.5, 50);
    HWND dialog = Open(record);
    struct Row {
        WPARAM key;
        int position;
    };
    // Rate starts at 50; the trackbar's line size is 1 and its page size a fifth of the range (19).
    const Row rows[] = {{VK_RIGHT, 51}, {VK_LEFT, 50},  {VK_UP, 49},   {VK_DOWN, 50},
                        {VK_NEXT, 69},  {VK_PRIOR, 50}, {VK_END, 100}, {VK_HOME, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Key(dialog, kRate, row.key);
        EXPECT_EQ(Position(dialog, kRate), row.position);
        EXPECT_EQ(record->frequency, row.position / 10.0);
        ExpectNotifications(dialog, 1);
    }
}

TEST_F(SettingsWindow, ADragMovesTheLabelsAndCommitsOnRelease) {
    EffectSettings* record = NewRecord(1.0, 0.5, 1);
    HWND dialog = Open(record);
    HWND trackbar = GetDlgItem(dialog, kDepth);
    RECT thumb, channel;
    SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int y = (thumb.top + thumb.bottom) / 2;
    int x = (thumb.left + thumb.right) / 2;
    PostMessageW(trackbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Pump();
    std::wstring label = Text(dialog, kDepthLabel);
    EXPECT_EQ(label, L"1.0 ms");
    for (int step = 0; step < 5; ++step) {
        x += (channel.right - channel.left) / 8;
        PostMessageW(trackbar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        Pump();
        EXPECT_NE(Text(dialog, kDepthLabel), label) << "the label follows the thumb";
        label = Text(dialog, kDepthLabel);
        EXPECT_EQ(record->depth, 1) << "nothing is written during the drag";
        EXPECT_TRUE(TakeCommands().empty());
    }
    PostMessageW(trackbar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
    EXPECT_GT(Position(dialog, kDepth), 50);
    EXPECT_EQ(record->depth, Position(dialog, kDepth));
#if defined(_WIN32)
    // Wine's trackbar sends a second TB_ENDTRACK when it gives up the mouse capture; the
    // platform's documentation names only the two of the button's release.
    const size_t released = commands.size();
    EXPECT_TRUE(released == 2 || released == 3) << released;
    ExpectNotifications(dialog, released);
#else
    ExpectNotifications(dialog, 2);  // TB_THUMBPOSITION, then TB_ENDTRACK
#endif
}

TEST_F(SettingsWindow, TwoWindowsOnOneRecordBothWriteIt) {
    EffectSettings* record = NewRecord(3.0, 0.5, 40);
    HWND first = Open(record);
    HWND second = Open(record);
    ASSERT_NE(first, second);
    Scroll(first, kRate, TB_ENDTRACK, 70);
    EXPECT_EQ(record->frequency, 7.0);
    EXPECT_EQ(Position(second, kRate), 30) << "the other window keeps its own positions";
    Pump();
    ExpectNotifications(first, 1);
    // The second window's commit writes its own rate back along with its depth.
    Scroll(second, kDepth, TB_ENDTRACK, 90);
    EXPECT_EQ(record->frequency, 3.0);
    EXPECT_EQ(record->depth, 90);
    Pump();
    ExpectNotifications(second, 1);
}

TEST_F(SettingsWindow, DestroyedByTheHostOrWithItsParent) {
    EffectSettings* record = NewRecord(3.0, 0.5, 40);
    for (int round = 0; round < 50; ++round) {
        HWND dialog = Open(record);
        HWND slider = GetDlgItem(dialog, kRate);
        // A commit whose notification is still queued when the window goes.
        Scroll(dialog, kRate, TB_ENDTRACK, 20 + round);
        EXPECT_TRUE(DestroyWindow(dialog));
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_FALSE(IsWindow(slider));
        Pump();
        TakeCommands();
        // Messages to the gone window reach nothing.
        EXPECT_EQ(SendMessageW(dialog, WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(slider)),
                  0);
    }
    HWND a = Open(record), b = Open(record);
    DestroyWindow(host);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    Pump();
    EXPECT_EQ(record->frequency, 6.9) << "the record stays the host's";
}

TEST_F(SettingsWindow, NoRecordOrNoParentGivesNoWindow) {
    EXPECT_EQ(Loaded().createSettingsWindow(host, nullptr), nullptr);
    EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
    EffectSettings* record = NewRecord(3.0, 0.5, 40);
    EXPECT_EQ(Loaded().createSettingsWindow(reinterpret_cast<HWND>(0xDEAD0), record), nullptr);
    Pump();
    EXPECT_TRUE(TakeCommands().empty());
}

}  // namespace
