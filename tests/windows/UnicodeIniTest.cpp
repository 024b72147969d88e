// SPDX-License-Identifier: ISC
// Presets in INI files under Wine's own profile functions: a file that the plug-in creates is a
// Unicode one, so that every section name survives; a file that exists keeps its encoding.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/LoadedPlugin.h"
#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UnicodeIni : public ::testing::Test {
  protected:
    // Saves a record of `depth` into `section` of `file`; the call's result.
    int SaveDepth(const fs::path& file, const wchar_t* section, int32_t depth) {
        EffectSettings source{};
        source.frequency = 5.0;
        source.dryLevel = 0.5;
        source.depth = depth;
        return api.savePreset(file.c_str(), section, nullptr, &source);
    }
    int32_t LoadedDepth(const fs::path& file, const wchar_t* section) {
        EffectSettings* record = nullptr;
        if (api.initialize(file.c_str(), section, nullptr, &record) != 1) return -1;
        const int32_t depth = record->depth;
        api.free(record);
        return depth;
    }

    ScopedMachineRoot machine;
    testing_support::LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();
};

TEST_F(UnicodeIni, ANewFileIsUtf16AndKeepsEverySectionApart) {
    const fs::path file = machine.path() / "presets.ini";
    const struct {
        const wchar_t* section;
        int32_t depth;
    } rows[] = {{L"Vibrato éü 日本", 21}, {L"日本", 32}, {L"中文", 43}, {L"Vibrato", 54}};
    for (const auto& row : rows) ASSERT_EQ(1, SaveDepth(file, row.section, row.depth));
    const std::string bytes = Bytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(std::string("\xFF\xFE", 2), bytes.substr(0, 2));
    // The first section's name as UTF-16LE code units, right after the mark.
    const std::wstring header = L"[Vibrato éü 日本]";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()), header.size() * 2),
              bytes.substr(2, header.size() * 2));
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.section)));
        EXPECT_EQ(row.depth, LoadedDepth(file, row.section));
    }
}

TEST_F(UnicodeIni, AnExistingFileKeepsItsEncoding) {
    const fs::path file = machine.path() / "ansi.ini";
    std::ofstream(file, std::ios::binary) << "[Other]\r\nKey=1\r\n";
    ASSERT_EQ(1, SaveDepth(file, L"Vibrato", 66));
    EXPECT_EQ(Bytes(file),
              "[Other]\r\nKey=1\r\n[Vibrato]\r\nFrequency=500\r\nAmplitude=50\r\nDepth=66\r\n");
    EXPECT_EQ(66, LoadedDepth(file, L"Vibrato"));
}

TEST_F(UnicodeIni, AFailedSaveLeavesNoFile) {
    const fs::path file = machine.path() / "no such folder" / "presets.ini";
    EXPECT_EQ(0, SaveDepth(file, L"Vibrato", 10));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

}  // namespace
