// Plugin.so exports exactly the entry points of its export list, under their plain names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "support/LoadedPlugin.h"

namespace {

std::set<std::string> NamesInExportList() {
    std::ifstream map(PLUGIN_MAP);
    std::set<std::string> names;
    std::string line;
    const std::regex entry(R"(^\s*([A-Za-z_][A-Za-z0-9_]*);\s*$)");
    std::smatch match;
    while (std::getline(map, line))
        if (std::regex_match(line, match, entry)) names.insert(match[1]);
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
    ASSERT_GE(listed.size(), 9u);
    for (const char* core :
         {"PlugInInfo", "CopySettings", "Free", "OpenStream", "SetStreamCallBack", "ProcessStream",
          "CloseStream", "Initialize", "LoadPreset"})
        EXPECT_EQ(1u, listed.count(core)) << core;

    const auto library = testing_support::BinaryFolder() / "Plugin.so";
    EXPECT_EQ(listed, DefinedDynamicSymbols(library.string()));

    testing_support::LoadedPlugin plugin(library);
    for (const std::string& name : listed) EXPECT_NE(nullptr, dlsym(plugin.Handle(), name.c_str()));
}

}  // namespace
