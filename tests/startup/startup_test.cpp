// SPDX-License-Identifier: ISC
// Start-up of the real Plugin.so in a host program of its own, on a fresh machine: the folders it
// creates, the product name it takes from beside the program, and the language module whose
// dialog its settings window then shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

const std::string kOwnDialog = "loaded\ncaptions: Frequency|Depth|Dry:|Wet:\n";
const std::string kGermanDialog = "loaded\ncaptions: Frequenz|Tiefe|Trocken:|Nass:\n";

// Copies the probe host into `folder` and runs it there on Plugin.so (with `mode` as its second
// argument when not empty); returns what it printed.
std::string RunHostIn(const fs::path& folder, const std::string& mode = "") {
    fs::create_directories(folder);
    const fs::path program = folder / "host";
    fs::copy_file(STARTUP_PROBE, program, fs::copy_options::overwrite_existing);
    // Appended piece by piece: GCC 12 reports a false overlap (-Wrestrict) in
    // "literal" + std::string&&.
    std::string command = "'";
    command += program.string();
    command += "' '" PLUGIN_SO "' ";
    command += mode;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "no process";
    std::string output;
    char chunk[256];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    const int status = ::pclose(pipe);
    return status == 0 ? output : output + " (failed)";
}

std::vector<std::string> FoldersIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StartUp, FoldersOfTheDefaultProductOnAFreshMachine) {
    ScopedMachineRoot machine;
    EXPECT_EQ(RunHostIn(machine.path() / "Program"), kOwnDialog);
    EXPECT_EQ(FoldersIn(machine.path() / "ProgramData" / "Kelvora"),
              std::vector<std::string>{"Sonavell 5.0"});
}

// Loading and unloading the plug-in does none of the start-up's work: the shared folders and the
// language module wait for the settings window.
TEST(StartUp, LoadingAndUnloadingCreatesNothing) {
    ScopedMachineRoot machine;
    const fs::path program = machine.path() / "Program";
    fs::create_directories(program);
    std::ofstream(program / "appdatadefault.ini") << "[General]\nName=Load Only\n";
    EXPECT_EQ(RunHostIn(program, "load"), "loaded, unloaded\n");
    EXPECT_FALSE(fs::exists(machine.path() / "ProgramData" / "Kelvora"));
}

// Four threads that open their first settings windows at once all find the language module.
TEST(StartUp, TheFirstNeedFromFourThreadsAtOnce) {
    ScopedMachineRoot machine;
    const fs::path product = machine.path() / "ProgramData" / "Kelvora" / "Sonavell 5.0";
    fs::create_directories(product);
    std::ofstream(product / "Language.ini") << "[Language]\nPath=" GERMAN_RES "\n";
    EXPECT_EQ(RunHostIn(machine.path() / "Program", "threads"), kGermanDialog);
}

TEST(StartUp, ProductFolderNamedBesideTheProgram) {
    const std::string longName(120, 'q');
    struct Row {
        const char* what;
        std::string programFolder;  // under the machine root
        std::string ini;            // appdatadefault.ini beside the program
        std::string product;        // the folder expected in Kelvora
    };
    const Row rows[] = {
        {"named product", "Program", "[General]\nName=Studio Suite 7\n", "Studio Suite 7"},
        {"quoted, other case", "Program", "[general]\nname = \"Quoted\"\n", "Quoted"},
        {"no name: default", "Program", "[General]\nOther=1\n", "Sonavell 5.0"},
        {"name cut to 98 characters", "Program", "[General]\nName=" + longName + "\n",
         longName.substr(0, 98)},
        {"program path longer than 260 characters",
         std::string(150, 'a') + "/" + std::string(150, 'b'), "[General]\nName=Deep\n", "Deep"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScopedMachineRoot machine;
        const fs::path folder = machine.path() / row.programFolder;
        fs::create_directories(folder);
        std::ofstream(folder / "appdatadefault.ini") << row.ini;
        EXPECT_EQ(RunHostIn(folder), kOwnDialog);
        EXPECT_EQ(FoldersIn(machine.path() / "ProgramData" / "Kelvora"),
                  std::vector<std::string>{row.product});
    }
}

TEST(StartUp, SettingsWindowFromTheConfiguredLanguageModule) {
    struct Row {
        const char* what;
        std::string path;  // "Path" in Language.ini
        bool iniPresent;
        std::string output;
    };
    const Row rows[] = {
        {"no Language.ini", "", false, kOwnDialog},
        {"the sample module", GERMAN_RES, true, kGermanDialog},
        {"empty path", "", true, kOwnDialog},
        {"missing module", "/nonexistent/German.res", true, kOwnDialog},
        {"not a resource file", PLUGIN_SO, true, kOwnDialog},
        {"module without the dialog", NODIALOG_RES, true, kOwnDialog},
        // The module's dialog is taken as it is; one that cannot be built gives no window, and
        // nothing of the dialog object is left behind or read after it went.
        {"dialog that cannot be built", BROKEN_DIALOG_RES, true, "loaded\nno window\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScopedMachineRoot machine;
        const fs::path product = machine.path() / "ProgramData" / "Kelvora" / "Sonavell 5.0";
        if (row.iniPresent) {
            fs::create_directories(product);
            std::ofstream(product / "Language.ini") << "[Language]\nPath=" << row.path << "\n";
        }
        EXPECT_EQ(RunHostIn(machine.path() / "Program"), row.output);
    }
}

}  // namespace
