// Start-up of the real Plugin.so in a host program of its own, on a fresh machine: the folders it
// creates and the product name it takes from beside the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

// Copies the probe host into `folder` and runs it there on Plugin.so; returns what it printed.
std::string RunHostIn(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path program = folder / "host";
    fs::copy_file(STARTUP_PROBE, program, fs::copy_options::overwrite_existing);
    const std::string command = "'" + program.string() + "' '" PLUGIN_SO "'";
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
    EXPECT_EQ(RunHostIn(machine.path() / "Program"), "loaded\n");
    EXPECT_EQ(FoldersIn(machine.path() / "ProgramData" / "Kelvora"),
              std::vector<std::string>{"Sonavell 5.0"});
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
        EXPECT_EQ(RunHostIn(folder), "loaded\n");
        EXPECT_EQ(FoldersIn(machine.path() / "ProgramData" / "Kelvora"),
                  std::vector<std::string>{row.product});
    }
}

}  // namespace
