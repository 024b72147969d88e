// SPDX-License-Identifier: ISC
// Where the window's captions come from: the language module that Language.ini names, as the
// settings dialog's, and the English ones whenever that does not lead to a dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "formats/dpf/Captions.h"
#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

// Each test plants a Language.ini under a machine root of its own, calls LoadCaptions and compares
// the four captions with the German texts or with those of a default-constructed Captions. The ini
// has to be written before the call. googletest builds a fresh fixture for each test, so no ini
// carries over between tests, but the rows looped over inside one test share the same root.
class WindowCaptions : public ::testing::Test {
  protected:
    void WriteLanguageIni(const std::string& text) {
        const fs::path folder = machine.path() / "ProgramData" / "Kelvora" / "Sonavell 5.0";
        fs::create_directories(folder);
        // The temporary stream truncates an earlier ini and closes at the end of this statement,
        // so the text is on disk before LoadCaptions runs.
        std::ofstream(folder / "Language.ini") << text;
    }
    ScopedMachineRoot machine;
};

TEST_F(WindowCaptions, ComeFromTheNamedLanguageModule) {
    // GERMAN_RES has to be a macro for a string literal, since it is joined to its neighbours at
    // compile time.
    WriteLanguageIni("[Language]\nPath=" GERMAN_RES "\n");
    const vibrato::formats::Captions captions = vibrato::formats::LoadCaptions();
    EXPECT_EQ(captions.frequency, "Frequenz");
    EXPECT_EQ(captions.depth, "Tiefe");
    EXPECT_EQ(captions.dry, "Trocken:");
    EXPECT_EQ(captions.wet, "Nass:");
}

TEST_F(WindowCaptions, AreEnglishWithoutAUsableModule) {
    const fs::path notResources = machine.path() / "notes.txt";
    std::ofstream(notResources) << "not a resource file\n";
    // The row without an ini must stay first: the later rows leave their file behind, and nothing
    // removes it.
    const std::pair<const char*, std::string> rows[] = {
        {"no Language.ini", ""},
        {"no Path", "[Language]\nName=German\n"},
        {"a missing file", "[Language]\nPath=" + (machine.path() / "German.res").string() + "\n"},
        {"not a resource file", "[Language]\nPath=" + notResources.string() + "\n"},
    };
    const vibrato::formats::Captions english;
    for (const auto& [name, ini] : rows) {
        SCOPED_TRACE(name);
        if (!ini.empty()) WriteLanguageIni(ini);
        const vibrato::formats::Captions captions = vibrato::formats::LoadCaptions();
        EXPECT_EQ(captions.frequency, english.frequency);
        EXPECT_EQ(captions.depth, english.depth);
        EXPECT_EQ(captions.dry, english.dry);
        EXPECT_EQ(captions.wet, english.wet);
    }
    // Literal texts pin the defaults, as the loop above would also pass if both sides were empty.
    EXPECT_EQ(english.frequency, "Frequency");
    EXPECT_EQ(english.wet, "Wet:");
}

// A module cut short or with its bytes overwritten (a broken download, a disk error) gives each
// caption whole, in German or in English, and never a crash or a piece of one.
TEST_F(WindowCaptions, AModuleCutShortOrDamagedGivesWholeCaptions) {
    std::ifstream in(GERMAN_RES, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string module((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // An unreadable module gives an empty string, and every case below would then pass on the
    // English captions alone.
    ASSERT_GT(module.size(), 64u);
    std::vector<std::pair<std::string, std::string>> damaged;
    for (size_t percent : {1, 10, 25, 50, 75, 90, 99}) {
        damaged.emplace_back("cut to " + std::to_string(percent) + " %",
                             module.substr(0, module.size() * percent / 100));
    }
    for (size_t percent : {10, 50, 90}) {
        std::string bytes = module;
        const size_t at = bytes.size() * percent / 100;
        // The end is clamped to the module: with 200 bytes, the 90 % case starts at 180 and
        // overwrites 20.
        for (size_t i = at; i < std::min(bytes.size(), at + 32); ++i) bytes[i] = '\xff';
        damaged.emplace_back("32 bytes overwritten at " + std::to_string(percent) + " %", bytes);
    }
    const vibrato::formats::Captions english;
    // Judged caption by caption, so a mix of both languages passes while a fragment such as
    // "Frequ" fails.
    const auto either = [](const std::string& caption, const char* german, const std::string& en) {
        return caption == german || caption == en;
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const fs::path path = machine.path() / "Damaged.res";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        WriteLanguageIni("[Language]\nPath=" + path.string() + "\n");
        const vibrato::formats::Captions captions = vibrato::formats::LoadCaptions();
        EXPECT_TRUE(either(captions.frequency, "Frequenz", english.frequency))
            << captions.frequency;
        EXPECT_TRUE(either(captions.depth, "Tiefe", english.depth)) << captions.depth;
        EXPECT_TRUE(either(captions.dry, "Trocken:", english.dry)) << captions.dry;
        EXPECT_TRUE(either(captions.wet, "Nass:", english.wet)) << captions.wet;
    }
}

}  // namespace
