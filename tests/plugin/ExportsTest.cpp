// SPDX-License-Identifier: ISC
// Plugin.so exports exactly the entry points of its export list, under their plain names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "support/LoadedPlugin.h"

namespace {

// The names of the version script's global list: every line that is one identifier and ';'.
std::set<std::string> NamesInExportList() {
    std::ifstream map(PLUGIN_MAP);
    std::set<std::string> names;
    std::string word;
    while (map >> word) {
        if (word.size() < 2 || word.back() != ';') continue;
        word.pop_back();
        const bool identifier = std::all_of(
            word.begin(), word.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
        if (identifier) names.insert(word);
    }
    return names;
}

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    std::set<std::string> names;
    char name[512];
    char type;
    while (pipe && std::fscanf(pipe.get(), "%511s %c %*[^\n]", name, &type) == 2) {
        // Version nodes of the export list show up as absolute symbols.
        if (type != 'A') names.insert(name);
    }
    return names;
}

TEST(Exports, TheLibraryExportsItsEntryPointsAndNothingElse) {
    const std::set<std::string> listed = NamesInExportList();
    for (const char* entryPoint :
         {"PlugInInfo", "CopySettings", "Free", "OpenStream", "SetStreamCallBack", "ProcessStream",
          "CloseStream", "Initialize", "LoadPreset", "InitializeXml", "SavePreset", "SavePresetXml",
          "CreateSettingsWindow"})
        EXPECT_EQ(1u, listed.count(entryPoint)) << entryPoint;

    const auto library = testing_support::PluginPath();
    EXPECT_EQ(listed, DefinedDynamicSymbols(library.string()));

    testing_support::LoadedPlugin plugin(library);
    for (const std::string& name : listed) EXPECT_NE(nullptr, plugin.Symbol(name.c_str())) << name;
}

}  // namespace
