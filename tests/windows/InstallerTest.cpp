// SPDX-License-Identifier: ISC
// The NSIS installer under Wine, in a prefix of its own: a silent install into the default
// folder, the installed Plugin.dll passing the host layout test from its installed place and
// showing the installed German module's dialog, the VST3 and CLAP plug-ins in the folders of
// Common Files where hosts look for them, loading there in the tests' hosts, and a silent
// uninstall that leaves the machine as it found it (files under Program Files and ProgramData,
// the Add/Remove Programs entry), also after installing twice into one folder, or into two.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "ChildProcess.h"
#include "support/LoadedPlugin.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvora Vibrato";

fs::path KnownFolder(int id) {
    wchar_t path[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, path, id, FALSE)) return {};
    return path;
}

// Every file and folder below Program Files and ProgramData.
std::set<fs::path> MachineFiles() {
    std::set<fs::path> files;
    for (int id : {CSIDL_PROGRAM_FILES, CSIDL_COMMON_APPDATA}) {
        for (const auto& entry : fs::recursive_directory_iterator(KnownFolder(id))) {
            files.insert(entry.path());
        }
    }
    return files;
}

using testing_support::ChildOutcome;

ChildOutcome RunProgram(const std::wstring& command, const std::wstring& environmentEntry = L"") {
    return testing_support::RunChild(command, {L"", environmentEntry, 120000});
}

std::wstring Quoted(const fs::path& path) {
    return testing_support::Quoted(path.wstring());
}

bool UninstallKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

std::wstring UninstallValue(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS) {
        return L"(none)";
    }
    return value;
}

#ifdef FORMATS
// The installed VST3 bundle and CLAP plug-in of `layout`.
fs::path InstalledVst3(const wchar_t* layout) {
    const std::wstring name = std::wstring(L"vibrato-") + layout + L".vst3";
    return KnownFolder(CSIDL_PROGRAM_FILES_COMMON) / L"VST3" / name / L"Contents" / L"x86-win" /
           name;
}
fs::path InstalledClap(const wchar_t* layout) {
    return KnownFolder(CSIDL_PROGRAM_FILES_COMMON) / L"CLAP" /
           (std::wstring(L"vibrato-") + layout + L".clap");
}

// The installed plug-ins of the formats a row chose are there, and the tests' hosts load them
// from there and find the plug-in they name; those of the other formats are not there.
void ExpectInstalledFormats(bool vst3, bool clap) {
    const fs::path bin = testing_support::BinaryFolder();
    for (const wchar_t* layout : {L"mono", L"stereo"}) {
        const std::string name = "Vibrato (" + fs::path(layout).string() + ")";
        SCOPED_TRACE(name);
        ASSERT_EQ(vst3, fs::is_regular_file(InstalledVst3(layout)));
        ASSERT_EQ(clap, fs::is_regular_file(InstalledClap(layout)));
        if (vst3) {
            const ChildOutcome classes = RunProgram(Quoted(bin / L"win_vst3_host.exe") + L" " +
                                                    Quoted(InstalledVst3(layout)) + L" --classes");
            EXPECT_EQ(0u, classes.exitCode) << classes.output;
            EXPECT_NE(std::string::npos, classes.output.find("|Audio Module Class|" + name + "|"))
                << classes.output;
        }
        if (clap) {
            const ChildOutcome list = RunProgram(
                Quoted(bin / L"win_clap_host.exe") + L" " + Quoted(InstalledClap(layout)) +
                L" com.kelvora.vibrato." + fs::path(layout).wstring() + L" --list");
            EXPECT_EQ(0u, list.exitCode) << list.output;
            EXPECT_NE(std::string::npos, list.output.find("|" + name + "|Kelvora Ltd (CY)|"))
                << list.output;
        }
    }
}
#endif

TEST(Installer, InstallsSilentlyRunsFromItsFolderAndUninstallsWithoutATrace) {
    const fs::path programFiles = KnownFolder(CSIDL_PROGRAM_FILES);
    const struct {
        const char* what;
        std::wstring options;
        fs::path folder;
        bool german, vst3, clap;
    } rows[] = {
        {"default folder, every component", L"", programFiles / L"Kelvora" / L"Vibrato", true, true,
         true},
        {"folder of the user's, no German module, no CLAP",
         L" /NOGERMAN /NOCLAP /D=" + (programFiles / L"Audio Tools" / L"Vibrato 5").wstring(),
         programFiles / L"Audio Tools" / L"Vibrato 5", false, true, false},
        {"no VST3", L" /NOVST3", programFiles / L"Kelvora" / L"Vibrato", true, false, true},
    };
    const fs::path bin = testing_support::BinaryFolder();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path& folder = row.folder;
        const std::set<fs::path> before = MachineFiles();
        ASSERT_FALSE(UninstallKeyExists());

        const ChildOutcome install = RunProgram(Quoted(SETUP_EXE) + L" /S" + row.options);
        ASSERT_TRUE(install.finished);
        ASSERT_EQ(0u, install.exitCode) << install.output;
        for (const wchar_t* file :
             {L"Plugin.dll", L"LICENSE.txt", L"README.txt", L"Uninstall.exe"}) {
            EXPECT_TRUE(fs::is_regular_file(folder / file)) << fs::path(file).string();
        }
        EXPECT_EQ(row.german, fs::is_regular_file(folder / L"languages" / L"German.dll"));
        EXPECT_EQ(L"Vibrato " VIBRATO_VERSION_TEXT, UninstallValue(L"DisplayName"));
        EXPECT_EQ(L"Kelvora Ltd (CY)", UninstallValue(L"Publisher"));
        EXPECT_EQ(folder.wstring(), UninstallValue(L"InstallLocation"));
        EXPECT_EQ(Quoted(folder / L"Uninstall.exe"), UninstallValue(L"UninstallString"));

        // The tests' host, from the build's folder, on the installed DLL.
        const ChildOutcome host =
            RunProgram(Quoted(bin / L"win_host_layout_test.exe"),
                       L"VIBRATO_TEST_PLUGIN=" + (folder / L"Plugin.dll").wstring());
        EXPECT_TRUE(host.finished);
        EXPECT_EQ(0u, host.exitCode) << host.output;
        EXPECT_NE(std::string::npos, host.output.find("[  PASSED  ]")) << host.output;
        // The installed DLL's window, in German when the installer set the module up.
        const ChildOutcome window =
            RunProgram(Quoted(bin / L"startup_probe.exe") + L" " + Quoted(folder / L"Plugin.dll"));
        EXPECT_EQ(row.german ? "loaded\r\ncaptions: Frequenz|Tiefe|Trocken:|Nass:\r\n"
                             : "loaded\r\ncaptions: Frequency|Depth|Dry:|Wet:\r\n",
                  window.output);
#ifdef FORMATS
        ExpectInstalledFormats(row.vst3, row.clap);
#endif

        // The uninstaller copies itself away and returns at once; its copy does the work.
        const ChildOutcome uninstall = RunProgram(Quoted(folder / L"Uninstall.exe") + L" /S");
        ASSERT_TRUE(uninstall.finished);
        EXPECT_EQ(0u, uninstall.exitCode);
        // Its copy removes the folder, the key and the shared folders one after another: wait
        // for all of it (a minute at most), not for the folder alone.
        // Listing a folder that is being removed may fail midway: then it is not done.
        const auto finished = [&] {
            try {
                return !fs::exists(folder) && !UninstallKeyExists() && MachineFiles() == before;
            } catch (const fs::filesystem_error&) {
                return false;
            }
        };
        for (int waited = 0; !finished() && waited < 600; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_FALSE(UninstallKeyExists());
        // The plug-in itself made the shared folders when its window opened; they go too.
        const std::set<fs::path> after = MachineFiles();
        for (const fs::path& left : after) {
            EXPECT_TRUE(before.count(left) == 1) << "left behind: " << left.string();
        }
        for (const fs::path& gone : before) {
            EXPECT_TRUE(after.count(gone) == 1) << "removed: " << gone.string();
        }
    }
}

// Installs `options` silently and checks the exit code.
void Install(const std::wstring& options) {
    const ChildOutcome install = RunProgram(Quoted(SETUP_EXE) + L" /S" + options);
    ASSERT_TRUE(install.finished);
    ASSERT_EQ(0u, install.exitCode) << install.output;
}

// Runs the uninstaller of `folder` silently and waits for its copy to finish: the folder gone
// (or a minute passed), then nothing below Program Files and ProgramData changing any more.
void Uninstall(const fs::path& folder) {
    const ChildOutcome uninstall = RunProgram(Quoted(folder / L"Uninstall.exe") + L" /S");
    ASSERT_TRUE(uninstall.finished);
    EXPECT_EQ(0u, uninstall.exitCode);
    for (int waited = 0; fs::exists(folder) && waited < 600; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::set<fs::path> seen = MachineFiles();
    for (int polls = 0; polls < 30; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::set<fs::path> now = MachineFiles();
        if (now == seen) break;
        seen = std::move(now);
    }
}

void ExpectSameFiles(const std::set<fs::path>& before) {
    const std::set<fs::path> after = MachineFiles();
    for (const fs::path& left : after) {
        EXPECT_TRUE(before.count(left) == 1) << "left behind: " << left.string();
    }
    for (const fs::path& gone : before) {
        EXPECT_TRUE(after.count(gone) == 1) << "removed: " << gone.string();
    }
}

// Installing again over an installation, then uninstalling, leaves nothing; so does a second
// installation in another folder (spaces and letters beyond ASCII in its name), whose entry in
// Add/Remove Programs the first one's uninstaller must leave alone.
TEST(Installer, AReinstallAndASecondInstallUninstallWithoutATrace) {
    const fs::path programFiles = KnownFolder(CSIDL_PROGRAM_FILES);
    const fs::path first = programFiles / L"Kelvora" / L"Vibrato";
    const fs::path second = programFiles / L"M\u00fcsik T\u00f8ols" / L"Vibrato \u00fcn\u00ef";
    const std::set<fs::path> before = MachineFiles();
    ASSERT_FALSE(UninstallKeyExists());

    Install(L"");
    Install(L"");
    Uninstall(first);
    EXPECT_FALSE(UninstallKeyExists());
    {
        SCOPED_TRACE("installed twice into one folder, uninstalled");
        ExpectSameFiles(before);
    }

    Install(L"");
    Install(L" /D=" + second.wstring());
    ASSERT_EQ(second.wstring(), UninstallValue(L"InstallLocation"));
    Uninstall(first);
    EXPECT_FALSE(fs::exists(first / L"Plugin.dll"));
    EXPECT_EQ(second.wstring(), UninstallValue(L"InstallLocation"))
        << "the first installation's uninstaller took the second one's entry";
    EXPECT_TRUE(fs::is_regular_file(second / L"Plugin.dll"));
#ifdef FORMATS
    // The plug-in formats' folders are shared: they belong to the registered installation.
    ExpectInstalledFormats(true, true);
#endif
    Uninstall(second);
    EXPECT_FALSE(UninstallKeyExists());
    // Nothing records that the first install made the first folder's parent once the second
    // install holds the entry: it stays, empty, and is all that stays.
    EXPECT_TRUE(fs::is_directory(first.parent_path()) && fs::is_empty(first.parent_path()));
    std::set<fs::path> expected = before;
    expected.insert(first.parent_path());
    SCOPED_TRACE("two installations in two folders, both uninstalled");
    ExpectSameFiles(expected);
    fs::remove(first.parent_path());
}

}  // namespace
