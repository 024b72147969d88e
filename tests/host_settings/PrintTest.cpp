// SPDX-License-Identifier: ISC
// `vibrato-host settings --print`: the settings window of a preset printed once as text, without
// a terminal, and the ways the command refuses to run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/HostRun.h"

namespace {

using hosttest::HostResult;

class SettingsPrint : public hosttest::HostTest {
  protected:
    // The printed window's rows.
    std::vector<std::string> PrintedRows(const std::vector<std::string>& preset) {
        std::vector<std::string> args{"settings", "--print"};
        args.insert(args.end(), preset.begin(), preset.end());
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::vector<std::string> rows;
        for (size_t at = 0, end; (end = result.out.find('\n', at)) != std::string::npos;
             at = end + 1) {
            rows.push_back(result.out.substr(at, end - at));
        }
        return rows;
    }
    // Language.ini in the product's shared folder names the German module.
    void UseGerman() {
        const std::filesystem::path product =
            folder_ / "machine" / "ProgramData" / "Kelvora" / "Sonavell 5.0";
        std::filesystem::create_directories(product);
        std::ofstream(product / "Language.ini") << "[Language]\nPath=" << GERMAN_RES << "\n";
    }
};

TEST_F(SettingsPrint, PrintsTheWindowWithThePresetsPositionsAndLabels) {
    // Template positions in cells of 4 by 8 dialog units: the group box spans columns 1 to 60 and
    // rows 0 to 7, the sliders columns 16 to 43 with their channels from 17 to 42; the rate
    // slider has the focus.
    const std::vector<std::string> expected = {
        " +----------------------------------------------------------+",
        " |    Frequency >------#-------------------<         2.5 Hz |",
        " |                                                          |",
        " |    Dry:  70%  -------#------------------       Wet:  30% |",
        " |                                                          |",
        " |        Depth  ------------#-------------          9.8 ms |",
        " |                                                          |",
        " +----------------------------------------------------------+",
    };
    EXPECT_EQ(PrintedRows({"--rate", "2.5", "--mix", "30", "--depth", "50"}), expected);
}

TEST_F(SettingsPrint, ThumbsAndLabelsFollowEachParameterToTheEndsOfItsRange) {
    std::ofstream(Path("presets.ini")) << "[Fast]\nFrequency=1000\nAmplitude=100\nDepth=100\n";
    const struct {
        const char* what;
        std::vector<std::string> preset;
        std::string rate, mix, depth;  // rows 1, 3 and 5
    } rows[] = {
        {"lowest",
         {"--rate", "0.1", "--mix", "0", "--depth", "1"},
         " |    Frequency >#-------------------------<         0.1 Hz |",
         " |    Dry: 100%  #-------------------------       Wet:   0% |",
         " |        Depth  #-------------------------          1.0 ms |"},
        {"one step up",
         {"--rate", "0.2", "--mix", "10", "--depth", "2"},
         " |    Frequency >#-------------------------<         0.2 Hz |",
         " |    Dry:  90%  --#-----------------------       Wet:  10% |",
         " |        Depth  #-------------------------          1.0 ms |"},
        {"highest, from an INI section",
         {"--preset", Path("presets.ini").string(), "--section", "Fast"},
         " |    Frequency >-------------------------#<        10.0 Hz |",
         " |    Dry:   0%  -------------------------#       Wet: 100% |",
         " |        Depth  -------------------------#        100.0 ms |"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::string> printed = PrintedRows(row.preset);
        ASSERT_EQ(printed.size(), 8u);
        EXPECT_EQ(printed[1], row.rate);
        EXPECT_EQ(printed[3], row.mix);
        EXPECT_EQ(printed[5], row.depth);
    }
}

TEST_F(SettingsPrint, ALanguageModuleBringsItsOwnCaptions) {
    UseGerman();
    const std::vector<std::string> printed = PrintedRows({"--rate", "2.5"});
    ASSERT_EQ(printed.size(), 8u);
    EXPECT_EQ(printed[1], " |     Frequenz >------#-------------------<         2.5 Hz |");
    EXPECT_EQ(printed[3], " | Trocken:  50% -------------#------------      Nass:  50% |");
    EXPECT_EQ(printed[5], " |        Tiefe  ------------#-------------          9.8 ms |");
}

// With the longest values (the mix at either end), every row keeps a blank inside the frame on
// both sides, and a blank between each mix caption and its value, in each language.
TEST_F(SettingsPrint, TextsStayClearOfTheFrameAndOfEachOther) {
    const struct {
        const char* language;
        bool german;
        std::vector<std::string> captions;
    } languages[] = {{"own", false, {"Dry:", "Wet:"}}, {"German", true, {"Trocken:", "Nass:"}}};
    for (const auto& language : languages) {
        if (language.german) UseGerman();
        for (const char* mix : {"0", "100"}) {
            SCOPED_TRACE(std::string(language.language) + ", mix " + mix);
            const std::vector<std::string> printed = PrintedRows({"--mix", mix});
            ASSERT_EQ(printed.size(), 8u);
            for (size_t row = 1; row + 1 < printed.size(); ++row) {
                const std::string& line = printed[row];
                SCOPED_TRACE(line);
                ASSERT_GE(line.size(), 4u);
                EXPECT_EQ(line.substr(1, 2), "| ");
                EXPECT_EQ(line.substr(line.size() - 2), " |");
            }
            for (const std::string& caption : language.captions) {
                const size_t at = printed[3].find(caption);
                ASSERT_NE(at, std::string::npos) << caption;
                EXPECT_EQ(printed[3][at + caption.size()], ' ') << printed[3];
            }
        }
    }
}

TEST_F(SettingsPrint, Refusals) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } rows[] = {
        {"no terminal and no --print", {"settings"}, 1, "needs a terminal"},
        {"--print with --save", {"settings", "--print", "--save", "p.ini#A"}, 2, "excludes"},
        {"an INI target without its section", {"settings", "--save", "p.ini"}, 2, "#SECTION"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HostResult result = Run(row.args);
        EXPECT_EQ(result.exitCode, row.exitCode);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

}  // namespace
