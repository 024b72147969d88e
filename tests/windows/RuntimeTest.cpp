// SPDX-License-Identifier: ISC
// The two cases that tell a run-time of the DLL's own from one shared with the host, each in a
// runtime_probe process of its own, where a crash or a hang is an outcome the test can read.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "support/LoadedPlugin.h"

namespace {

constexpr DWORD kTimeoutMs = 60000;

testing_support::ChildOutcome RunProbe(const wchar_t* mode) {
    const std::wstring program = (testing_support::BinaryFolder() / L"runtime_probe.exe").wstring();
    return testing_support::RunChild(testing_support::Quoted(program) + L" " + mode,
                                     {L"", L"", kTimeoutMs});
}

TEST(Runtime, UnloadingWhileACallingThreadLivesEndsCleanly) {
    const testing_support::ChildOutcome outcome = RunProbe(L"unload");
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.finished) << "the probe hung";
    EXPECT_EQ(0u, outcome.exitCode) << outcome.output;
}

// What docs/windows.md tells a host: its read callback must not throw. An exception thrown there
// cannot unwind through Plugin.dll's frames; the host's run-time ends the process at once.
TEST(Runtime, AnExceptionFromTheReadCallbackEndsTheHostInTerminate) {
    constexpr DWORD kAbortExitCode = 3;
    const testing_support::ChildOutcome outcome = RunProbe(L"throw");
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.finished) << "the probe hung";
    EXPECT_EQ(kAbortExitCode, outcome.exitCode) << outcome.output;
}

// A plain LoadLibrary of the full path, from a program in another folder: nothing beside the DLL
// is needed, since the loader finds no DLL of ours on the program's search path.
TEST(Runtime, PluginDllLoadsAloneFromAnotherFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / L"vibrato-alone";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(testing_support::PluginPath(), folder / L"Plugin.dll");
    {
        testing_support::LoadedPlugin plugin(folder / L"Plugin.dll");
        PlugInDescriptor descriptor{};
        descriptor.size = sizeof descriptor;
        EXPECT_EQ(1, plugin.api().plugInInfo(&descriptor));
        EffectSettings* record = nullptr;
        EXPECT_EQ(1, plugin.api().initialize(L"C:\\nonexistent.ini", L"Vibrato", nullptr, &record));
        plugin.api().free(record);
    }
    fs::remove_all(folder);
}

}  // namespace
