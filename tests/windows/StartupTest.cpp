// SPDX-License-Identifier: ISC
// Start-up of the real Plugin.dll in a host program of its own (startup_probe, copied into a
// folder of the test's), under Wine: the folders it creates in the common application data
// folder, the product name it takes from beside the program, and the language module, a
// resource-only DLL, whose dialog its settings window then shows. Each case names a product of
// its own, so that cases share nothing in the prefix's ProgramData.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "support/LoadedPlugin.h"
#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

const std::string kOwnDialog = "loaded\r\ncaptions: Frequency|Depth|Dry:|Wet:\r\n";
const std::string kGermanDialog = "loaded\r\ncaptions: Frequenz|Tiefe|Trocken:|Nass:\r\n";

fs::path CommonAppData() {
    wchar_t path[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, TRUE)) return {};
    return path;
}

// The probe host in `folder`, run on Plugin.dll in the build's folder (with `mode` as its second
// argument when not empty); what it printed, with " (failed)" when it did not end with 0.
std::string RunHostIn(const fs::path& folder, const std::wstring& mode = L"") {
    const fs::path bin = testing_support::BinaryFolder();
    fs::create_directories(folder);
    fs::copy_file(bin / L"startup_probe.exe", folder / L"startup_probe.exe",
                  fs::copy_options::overwrite_existing);
    const fs::path program = folder / "startup_probe.exe";
    const testing_support::ChildOutcome run = testing_support::RunChild(
        testing_support::Quoted(program.wstring()) + L" " +
            testing_support::Quoted((bin / L"Plugin.dll").wstring()) + L" " + mode,
        {folder.wstring(), L"", 60000});
    if (!run.started) return "no process";
    return run.finished && run.exitCode == 0 ? run.output : run.output + " (failed)";
}

// A program folder whose appdatadefault.ini names `product`.
fs::path ProgramNaming(const ScopedMachineRoot& machine, const std::string& product) {
    const fs::path folder = machine.path() / "Program";
    fs::create_directories(folder);
    std::ofstream(folder / "appdatadefault.ini") << "[General]\r\nName=" << product << "\r\n";
    return folder;
}

TEST(StartUp, TheProductFolderNamedBesideTheProgramIsCreated) {
    ScopedMachineRoot machine;
    const fs::path product = CommonAppData() / "Kelvora" / "Startup Folders Test";
    fs::remove_all(product);
    EXPECT_EQ(RunHostIn(ProgramNaming(machine, "Startup Folders Test")), kOwnDialog);
    EXPECT_TRUE(fs::is_directory(product));
    EXPECT_FALSE(fs::exists(product / "Language.ini")) << "looked for, never created";
}

// DllMain keeps the loader's rules: loading and unloading the DLL creates no folder (nor reads
// Language.ini, which is found through that folder); the settings window's first opening does.
TEST(StartUp, LoadingAndUnloadingCreatesNothing) {
    ScopedMachineRoot machine;
    const fs::path product = CommonAppData() / "Kelvora" / "Startup Load Test";
    fs::remove_all(product);
    const fs::path program = ProgramNaming(machine, "Startup Load Test");
    EXPECT_EQ(RunHostIn(program, L"load"), "loaded, unloaded\r\n");
    EXPECT_FALSE(fs::exists(product));
    EXPECT_EQ(RunHostIn(program), kOwnDialog);
    EXPECT_TRUE(fs::is_directory(product));
}

// Four threads that open their first settings windows at once all find the language module: it
// is looked up once, and no thread sees the module state before the lookup has finished.
TEST(StartUp, TheFirstNeedFromFourThreadsAtOnce) {
    ScopedMachineRoot machine;
    const std::string name = "Startup Threads Test";
    const fs::path product = CommonAppData() / "Kelvora" / name;
    fs::remove_all(product);
    fs::create_directories(product);
    ASSERT_TRUE(WritePrivateProfileStringW(L"Language", L"Path", GERMAN_DLL,
                                           (product / "Language.ini").c_str()));
    EXPECT_EQ(RunHostIn(ProgramNaming(machine, name), L"threads"), kGermanDialog);
}

TEST(StartUp, SettingsWindowFromTheConfiguredLanguageModule) {
    ScopedMachineRoot machine;
    const fs::path notAModule = machine.path() / "not a module.dll";
    std::ofstream(notAModule) << "text, not a PE image";
    struct Row {
        const char* what;
        std::wstring path;  // "Path" in Language.ini; empty: no Language.ini
        std::string output;
    };
    const Row rows[] = {
        {"no Language.ini", L"", kOwnDialog},
        {"the sample module", GERMAN_DLL, kGermanDialog},
        {"missing module", L"C:\\nonexistent\\German.dll", kOwnDialog},
        {"a file that is not a module", notAModule.wstring(), kOwnDialog},
        {"a module without the group box", LESS_GROUP_BOX_DLL, kOwnDialog},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = "Startup Language Test " + std::to_string(++n);
        const fs::path product = CommonAppData() / "Kelvora" / name;
        fs::remove_all(product);
        if (!row.path.empty()) {
            fs::create_directories(product);
            // Written by the profile functions, as a host or an installer writes it.
            ASSERT_TRUE(WritePrivateProfileStringW(L"Language", L"Path", row.path.c_str(),
                                                   (product / "Language.ini").c_str()));
        }
        EXPECT_EQ(RunHostIn(ProgramNaming(machine, name)), row.output);
    }
}

}  // namespace
