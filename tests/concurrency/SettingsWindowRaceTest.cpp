// SPDX-License-Identifier: ISC
// The settings window and the audio path on one record at the same time: the window thread
// moves the sliders (each commit writes the record's parameters) while another thread runs
// ProcessStream on the same record, as a host does while the user plays with the window.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/HostWindow.h"
#include "support/LoadedPlugin.h"

namespace {

constexpr int kRate = 24600, kMix = 24601, kDepth = 24602;
constexpr int32_t kFrames = 512;

uint32_t DeliverTone(intptr_t context, StreamBlock* block) {
    auto& phase = *reinterpret_cast<double*>(context);
    for (int32_t i = 0; i < block->frameCount; ++i) {
        const auto sample = static_cast<float>(0.5 * std::sin(phase));
        phase += 0.05;
        for (float* channel : block->channels) channel[i] = sample;
    }
    return static_cast<uint32_t>(block->frameCount);
}

// What a trackbar tells its dialog when the user lets go of it at `position`.
void Commit(HWND dialog, int slider, int position) {
    HWND trackbar = GetDlgItem(dialog, slider);
    SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                 reinterpret_cast<LPARAM>(trackbar));
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(SettingsWindowRace, SliderCommitsWhileAnotherThreadProcessesTheRecord) {
    // Loaded for the rest of the run, as a host keeps it: what the settings window's thread
    // state holds goes only when the process does.
    static const auto& plugin = *new testing_support::LoadedPlugin;
    const testing_support::EntryPoints& api = plugin.api();
    testing_support::HostWindow host;
    ASSERT_NE(host.get(), nullptr);

    EffectSettings source{};
    source.frequency = 5.0;
    source.dryLevel = 0.5;
    source.depth = 50;
    EffectSettings* record = nullptr;
    ASSERT_EQ(api.copySettings(&record, &source), 1);
    const StreamFormat format{0, 48000};
    ASSERT_EQ(api.openStream(record, &format), 0);
    double phase = 0.0;
    api.setStreamCallBack(&DeliverTone, reinterpret_cast<intptr_t>(&phase), record);
    HWND dialog = api.createSettingsWindow(host.get(), record);
    ASSERT_NE(dialog, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    bool finite = true;
    std::thread audio([&] {
        std::vector<float> left(kFrames), right(kFrames);
        StreamBlock block{0, {left.data(), right.data()}, kFrames, 0, 0};
        while (!stop.load()) {
            if (api.processStream(&block, record) != static_cast<uint32_t>(kFrames)) finite = false;
            for (int32_t i = 0; i < kFrames; ++i)
                if (!std::isfinite(left[i]) || !std::isfinite(right[i])) finite = false;
            blocks.fetch_add(1);
        }
    });
    // Keep moving the sliders until the audio thread has been through many blocks meanwhile.
    int commits = 0;
    for (; commits < 300 || blocks.load() < 200; ++commits) {
        Commit(dialog, kRate, 1 + commits % 100);
        Commit(dialog, kMix, commits % 11);
        Commit(dialog, kDepth, 1 + (commits * 7) % 100);
        Pump();
    }
    // The last commit lands while the audio still runs.
    Commit(dialog, kRate, 37);
    Commit(dialog, kMix, 3);
    Commit(dialog, kDepth, 64);
    Pump();
    const int64_t blocksAtLastCommit = blocks.load();
    while (blocks.load() < blocksAtLastCommit + 10) std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_TRUE(finite);
    EXPECT_GE(commits, 300);
    EXPECT_EQ(record->frequency, 37 / 10.0);
    EXPECT_EQ(record->dryLevel, 1.0 - 3 / 10.0);
    EXPECT_EQ(record->depth, 64);

    DestroyWindow(dialog);
    Pump();
    api.closeStream(record);
    api.free(record);
}

}  // namespace
