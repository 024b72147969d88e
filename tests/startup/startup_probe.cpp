// SPDX-License-Identifier: ISC
// A minimal host: loads the plug-in named by its first argument, so that the plug-in starts up as
// it does in a host, opens its settings window in a window of its own and prints the dialog's
// four captions, or that no window came. With a second argument "load" it only loads and unloads
// the plug-in, and prints "loaded, unloaded"; with "threads" four threads open their windows at
// once, the plug-in's first need of its language module, and it prints the captions once when
// all four saw the same, each thread's otherwise.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/HostWindow.h"
#include "support/LoadedPlugin.h"

namespace {

std::string Caption(HWND dialog, int id) {
    WCHAR text[64] = {};
    GetWindowTextW(GetDlgItem(dialog, id), text, 64);
    std::string narrow;
    for (const WCHAR* c = text; *c != 0; ++c) narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    return narrow;
}

// The four captions of a settings window opened in a host window of this thread's own.
std::string OpenAndRead(const testing_support::EntryPoints& api) {
    testing_support::HostWindow host;
    EffectSettings source{};
    source.frequency = 1.0;
    source.dryLevel = 0.5;
    source.depth = 50;
    EffectSettings* record = nullptr;
    api.copySettings(&record, &source);
    std::string captions = "no window";
    if (HWND dialog = api.createSettingsWindow(host.get(), record)) {
        captions = "captions: " + Caption(dialog, 24617) + "|" + Caption(dialog, 24619) + "|" +
                   Caption(dialog, 24621) + "|" + Caption(dialog, 24622);
        DestroyWindow(dialog);
    }
    api.free(record);
    return captions;
}

int FromFourThreads(const testing_support::EntryPoints& api) {
    constexpr int kThreads = 4;
    // The host window's class is registered here, by the first host window, so that the threads
    // only create windows of it.
    const testing_support::HostWindow registersTheClass;
    std::vector<std::string> seen(kThreads);
    // Released together once all exist. (GCC 12's std::latch lost a wake-up now and then under
    // Wine and left three threads waiting for good.)
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = OpenAndRead(api);
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    if (std::set<std::string>(seen.begin(), seen.end()).size() == 1) {
        std::printf("%s\n", seen[0].c_str());
    } else {
        for (const std::string& one : seen) std::printf("%s\n", one.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::unique_ptr<testing_support::LoadedPlugin> plugin;
    try {
        plugin = std::make_unique<testing_support::LoadedPlugin>(argv[1]);
    } catch (const std::runtime_error& error) {
        std::printf("not loaded: %s\n", error.what());
        return 1;
    }
    if (argc > 2 && std::string(argv[2]) == "load") {
        plugin.reset();
        std::printf("loaded, unloaded\n");
        return 0;
    }
    std::printf("loaded\n");
    const testing_support::EntryPoints& api = plugin->api();
    if (argc > 2 && std::string(argv[2]) == "threads") return FromFourThreads(api);

    std::printf("%s\n", OpenAndRead(api).c_str());
    return 0;
}
