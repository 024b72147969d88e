// SPDX-License-Identifier: ISC
// A host program for the C++ run-time's two hard cases, run as a child process by RuntimeTest
// (a hang or a crash must fail the test, not the test program):
//   runtime_probe unload   a thread calls into Plugin.dll (its thread-local state comes into
//                          being: a sliced stream, and a settings window whose slider moves),
//                          the DLL is unloaded while that thread still lives, then the thread
//                          ends and the process exits;
//   runtime_probe throw    the host's read callback throws. Plugin.dll carries its own C++
//                          run-time, whose unwinder the host's cannot pass: the host's run-time
//                          ends the process in std::terminate (exit code 3, abort's) at the
//                          throw. Exit code 10 says that the exception reached the host instead.
// Exit code 0 for an unload that went well; anything else names the step that failed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/LoadedPlugin.h"

namespace {

using testing_support::EntryPoints;
using testing_support::LoadedPlugin;

constexpr int kRateSlider = 24600;  // in the settings dialog's template

uint32_t Deliver(intptr_t, StreamBlock* block) {
    for (float* channel : block->channels) std::fill_n(channel, block->frameCount, 0.5f);
    return static_cast<uint32_t>(block->frameCount);
}

uint32_t Throw(intptr_t, StreamBlock*) {
    throw std::runtime_error("the host's source failed");
}

// One stream, long enough to be sliced: the plug-in's per-thread sub-block comes into being.
uint32_t RunStream(const EntryPoints& api, StreamReadCallback callback) {
    EffectSettings* record = nullptr;
    api.initialize(L"C:\\nonexistent\\preset.ini", L"Vibrato", nullptr, &record);
    StreamFormat format{0, 44100};
    api.openStream(record, &format);
    api.setStreamCallBack(callback, 0, record);
    std::vector<float> left(10000), right(10000);
    StreamBlock block{};
    block.channels.push_back(left.data());
    block.channels.push_back(right.data());
    block.frameCount = 10000;
    uint32_t frames = 0;
    try {
        frames = api.processStream(&block, record);
    } catch (...) {
        api.closeStream(record);
        api.free(record);
        throw;
    }
    api.closeStream(record);
    api.free(record);
    return frames;
}

// A settings window on the calling thread, one slider moved through the window's own scroll
// message (the class library keeps per-thread objects for it), then destroyed.
bool MoveASlider(const EntryPoints& api) {
    EffectSettings* record = nullptr;
    api.initialize(L"C:\\nonexistent\\preset.ini", L"Vibrato", nullptr, &record);
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND dialog = api.createSettingsWindow(parent, record);
    const bool opened = dialog != nullptr;
    if (opened) {
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kRateSlider)));
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    api.free(record);
    return opened;
}

int Unload() {
    HANDLE called = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE unloaded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* plugin = new LoadedPlugin;
    const EntryPoints& api = plugin->api();
    uint32_t frames = 0;
    bool windowOpened = false;
    std::thread caller([&] {
        frames = RunStream(api, &Deliver);
        windowOpened = MoveASlider(api);
        SetEvent(called);
        WaitForSingleObject(unloaded, INFINITE);
    });
    WaitForSingleObject(called, INFINITE);
    delete plugin;  // FreeLibrary while the caller still lives
    SetEvent(unloaded);
    caller.join();
    if (frames != 10000) return 2;
    if (!windowOpened) return 5;
    std::puts("unloaded while the calling thread lived; the thread and the process ended");
    return 0;
}

int ThrowThrough() {
    LoadedPlugin plugin;
    const EntryPoints& api = plugin.api();
    bool caught = false;
    try {
        RunStream(api, &Throw);
    } catch (const std::runtime_error& e) {
        caught = std::strcmp(e.what(), "the host's source failed") == 0;
    }
    if (!caught) return 4;
    std::puts("the callback's exception reached the host");
    return 10;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "unload") == 0) return Unload();
    if (argc == 2 && std::strcmp(argv[1], "throw") == 0) return ThrowThrough();
    return 1;
}
