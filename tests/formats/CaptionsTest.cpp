// SPDX-License-Identifier: ISC
// Where the window's captions come from: the language module that Language.ini names, as the
// settings dialog's, and the English ones whenever that does not lead to a dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "formats/dpf/Captions.h"
#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

class WindowCaptions : public ::testing::Test {
  protected:
    void WriteLanguageIni(const std::string& text) {
        const fs::path folder = machine.path() / "ProgramData" / "Kelvora" / "Sonavell 5.0";
        fs::create_directories(folder);
        std::ofstream(folder / "Language.ini") << text;
    }
    ScopedMachineRoot machine;
};

TEST_F(WindowCaptions, ComeFromTheNamedLanguageModule) {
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
    EXPECT_EQ(english.frequency, "Frequency");
    EXPECT_EQ(english.wet, "Wet:");
}

}  // namespace
