// SPDX-License-Identifier: ISC
// The command line itself: info, the choice of plug-in, and usage errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"
#include "version/Version.h"

namespace hosttest {
namespace {

using CommandTest = HostTest;

TEST_F(CommandTest, InfoShowsWhatThePluginSays) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info"},
                                                 {"info", "--plugin", PLUGIN_PATH},
                                                 {"--plugin", PLUGIN_PATH, "info"}}) {
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, std::string("name:    Vibrato\nvendor:  Kelvora Ltd (CY)\n"
                                          "version: 5.0\nlibrary: ") +
                                  PLUGIN_PATH + "\n");
    }
}

TEST_F(CommandTest, PluginsThatDoNotLoad) {
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"/nonexistent/Plugin.so", "cannot load the plug-in"},
        {"libm.so.6", "has no entry point PlugInInfo"},  // a library, but not a plug-in
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path);
        const HostResult result = Run({"info", "--plugin", row.path});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
}

TEST_F(CommandTest, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"nonsense"},
                                                 {"process", "only-one"},
                                                 {"process", "a", "b", "--block", "0"},
                                                 {"process", "a", "b", "--block", "many"},
                                                 {"process", "a", "b", "--block", "1048577"}}) {
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err, "");
    }
}

TEST_F(CommandTest, UsageErrorsNameWhatWasWrong) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"nonsense"}, "unknown command 'nonsense'"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"process", "--bogus", "a", "b"}, "vibrato-host process: unknown option --bogus"},
        {{"preset", "show", "a.ini#s", "extra"},
         "vibrato-host preset show: unexpected argument extra"},
        {{"preset", "show", "--rate", "nan"}, "'nan' is not a decimal number; give 0.1 to 10"},
        {{"preset", "show", "--rate", "inf"}, "'inf' is not a decimal number"},
        {{"preset", "show", "--rate", "0x1p3"}, "'0x1p3' is not a decimal number"},
        {{"preset", "show", "--mix", "abc"}, "'abc' is not a whole number; give 0 to 100"},
        {{"preset", "show", "--mix", "101"}, "'101' is out of range: give 0 to 100"},
        {{"preset", "show", "--depth", "1.5"}, "'1.5' is not a whole number"},
        {{"process", "a", "b", "--block", "0x10"},
         "'0x10' is not a whole number; give 1 to 1048576"},
        {{"preset", "show", "--rate", "1e400"}, "'1e400' is out of range: give 0.1 to 10"},
        {{"process", "a", "-o", "x", "-o", "y"},
         "vibrato-host process: --output-folder is given more than once; give it once"},
        {{"process", "a", "b", "--rate", "1", "--rate", "2"}, "--rate is given more than once"},
        {{"process", "a"}, "(got 1 name)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.args.back());
        const HostResult result = Run(row.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("A subcommand is required"), std::string::npos) << result.err;
    }
    const HostResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vibrato-host " VIBRATO_VERSION_STRING "\n");
}

// Numbers are decimal, whatever zeros lead them: 050 is fifty, not forty.
TEST_F(CommandTest, NumbersWithLeadingZerosAreDecimal) {
    const HostResult shown =
        Run({"preset", "show", "--mix", "050", "--depth", "010", "--rate", "02.5"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, "rate:  2.5 Hz\nmix:   50 % wet\ndepth: 10 (1.52 ms)\n");
}

// What a command prints is part of its work: when standard output cannot take it, the command
// fails.
TEST_F(CommandTest, AStandardOutputThatCannotBeWrittenFailsTheCommand) {
    WriteAudio(Path("in.wav"), Tones(1, 8000, 800), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info"},
          {"--help"},
          {"preset", "show"},
          {"preset", "save", Path("p.ini").string() + "#S", "--depth", "3"},
          {"process", Path("in.wav"), Path("out.wav")}}) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        const HostResult result = Wait(Start(args, 0, "/dev/full"));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("cannot write to standard output: No space left on device"),
                  std::string::npos)
            << result.err;
    }
}

}  // namespace
}  // namespace hosttest
