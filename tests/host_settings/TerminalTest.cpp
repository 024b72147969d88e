// SPDX-License-Identifier: ISC
// `vibrato-host settings` in a pseudo-terminal: keys typed as a person types them, the screen read
// back, the preset saved after each change, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/HostRun.h"
#include "tests/host_settings/PseudoTerminal.h"

namespace {

using hosttest::PseudoTerminal;
using hosttest::ReadWholeFile;
using hosttest::Screen;

constexpr const char* kTab = "\t";
constexpr const char* kShiftTab = "\x1b[Z";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kEnd = "\x1b[F";

// The focused slider is the one drawn in reverse video, with its ends marked.
bool Focused(const Screen& screen, const std::string& caption) {
    const std::string reversed = screen.Reversed(screen.RowWith(caption));
    return !reversed.empty() && reversed.front() == '>' && reversed.back() == '<';
}

class SettingsTerminal : public hosttest::HostTest {
  protected:
    void ExpectScreen(PseudoTerminal& terminal, const std::function<bool(const Screen&)>& done,
                      const char* what) {
        EXPECT_TRUE(terminal.WaitFor(done)) << what << "\n" << terminal.screen().Dump();
    }
    std::vector<std::string> Preset() const {
        return {"settings", "--rate", "2.5", "--mix", "30", "--depth", "50"};
    }
};

TEST_F(SettingsTerminal, KeysMoveTheFocusedSliderAndEachChangeIsSaved) {
    const std::string ini = Path("presets.ini");
    PseudoTerminal terminal(80, 24);
    std::vector<std::string> args = Preset();
    args.insert(args.end(), {"--save", ini + "#Slow"});
    const termios before = terminal.Mode();
    terminal.Start(args);

    ExpectScreen(
        terminal,
        [](const Screen& s) {
            return s.alternate() && s.Contains("2.5 Hz") && s.Contains("Dry:  70%") &&
                   s.Contains("Wet:  30%") && s.Contains("9.8 ms") && Focused(s, "Frequency");
        },
        "the window as the preset has it, the rate slider focused");
    EXPECT_FALSE(terminal.screen().cursorVisible());

    terminal.Type(kTab);
    ExpectScreen(
        terminal, [](const Screen& s) { return Focused(s, "Dry:") && !Focused(s, "Frequency"); },
        "Tab moves the focus to the mix slider");

    terminal.Type(kRight);
    ExpectScreen(
        terminal,
        [](const Screen& s) {
            return s.Contains("Dry:  60%") && s.Contains("Wet:  40%") && s.Contains("saved (1)");
        },
        "Right moves the mix one step and saves");
    EXPECT_EQ(ReadWholeFile(ini), "[Slow]\r\nFrequency=250\r\nAmplitude=40\r\nDepth=50\r\n");

    terminal.Type(kEnd);
    ExpectScreen(
        terminal,
        [](const Screen& s) {
            return s.Contains("Dry:   0%") && s.Contains("Wet: 100%") && s.Contains("saved (2)");
        },
        "End moves the mix to all wet");

    terminal.Type(kShiftTab);
    ExpectScreen(
        terminal, [](const Screen& s) { return Focused(s, "Frequency"); },
        "Shift+Tab moves the focus back to the rate slider");
    terminal.Type(kLeft);
    ExpectScreen(
        terminal, [](const Screen& s) { return s.Contains("2.4 Hz") && s.Contains("saved (3)"); },
        "Left slows the rate by a tenth of a hertz");

    terminal.Type("q");
    EXPECT_EQ(terminal.Wait(), 0) << terminal.screen().Dump();
    EXPECT_FALSE(terminal.screen().alternate());
    EXPECT_TRUE(terminal.screen().cursorVisible());
    EXPECT_TRUE(terminal.screen().Contains("rate 2.4 Hz, mix 100 % wet, depth 50 (9.77 ms); saved"))
        << terminal.screen().Dump();
    EXPECT_EQ(ReadWholeFile(ini), "[Slow]\r\nFrequency=240\r\nAmplitude=100\r\nDepth=50\r\n");
    const termios after = terminal.Mode();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// Keys that arrive in one read (pasted, or over a slow link) act in the order they were typed:
// each goes to the slider that the keys before it left focused.
TEST_F(SettingsTerminal, KeysThatArriveTogetherActInTheirOrder) {
    const struct {
        const char* keys;
        const char* saves;  // the status after them
        const char* saved;  // the preset after them
    } rows[] = {
        {"\t\x1b[H", "saved (1)", "Frequency=250\r\nAmplitude=0\r\nDepth=50"},
        {"\t\x1b[F", "saved (1)", "Frequency=250\r\nAmplitude=100\r\nDepth=50"},
        {"\t\x1b[C\x1b[C", "saved (2)", "Frequency=250\r\nAmplitude=50\r\nDepth=50"},
        {"\x1b[C\t\x1b[D", "saved (2)", "Frequency=260\r\nAmplitude=20\r\nDepth=50"},
        {"\t\x1b[Z\x1b[D", "saved (1)", "Frequency=240\r\nAmplitude=30\r\nDepth=50"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(row.keys)));
        const std::string ini = Path("presets.ini");
        std::filesystem::remove(ini);
        PseudoTerminal terminal(80, 24);
        std::vector<std::string> args = Preset();
        args.insert(args.end(), {"--save", ini + "#Slow"});
        terminal.Start(args);
        ExpectScreen(
            terminal, [](const Screen& s) { return Focused(s, "Frequency"); }, "the window");
        terminal.Type(row.keys);
        ExpectScreen(
            terminal, [&](const Screen& s) { return s.Contains(row.saves); }, "the saves");
        terminal.Type("q");
        EXPECT_EQ(terminal.Wait(), 0) << terminal.screen().Dump();
        EXPECT_EQ(ReadWholeFile(ini), std::string("[Slow]\r\n") + row.saved + "\r\n");
    }
}

// The progress line of `process` is cut to the terminal's width: a line that wrapped would leave
// its rest on the next row, and each redraw would add a row.
TEST_F(SettingsTerminal, TheProgressLineFitsANarrowTerminal) {
    const std::string in = Path("in.wav").string();
    ASSERT_EQ(std::system(("sox -q -n -r 48000 -c 2 " + in + " synth 2 sine 300").c_str()), 0);
    const struct {
        int columns;
        std::vector<std::string> args;
    } rows[] = {
        {40, {"process", in, Path("one.wav").string()}},
        {60, {"process", in, "-o", Path("batch").string()}},
        {30, {"process", in, "-o", Path("narrow").string()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.columns) + " columns, " + row.args[2]);
        PseudoTerminal terminal(row.columns, 24);
        terminal.Start(row.args);
        EXPECT_EQ(terminal.Wait(), 0) << terminal.screen().Dump();
        int bars = 0;
        for (const std::string& text : terminal.screen().Rows()) {
            if (text.find('[') != std::string::npos) {
                ++bars;
                continue;
            }
            EXPECT_EQ(text.find("elapsed"), std::string::npos) << terminal.screen().Dump();
            EXPECT_EQ(text.find(" of 0:"), std::string::npos) << terminal.screen().Dump();
        }
        EXPECT_EQ(bars, 1) << terminal.screen().Dump();
    }
}

TEST_F(SettingsTerminal, ASmallTerminalGetsAMessageUntilItGrows) {
    PseudoTerminal terminal(60, 20);
    terminal.Start(Preset());
    ExpectScreen(
        terminal,
        [](const Screen& s) {
            return s.Contains("The terminal is 60 by 20 characters;") &&
                   s.Contains("needs at least 80 by 24") && !s.Contains("Frequency");
        },
        "the message instead of the window");

    // Keys other than q and Esc do nothing while the window cannot be seen.
    terminal.Type(std::string(kTab) + kRight);
    ASSERT_TRUE(terminal.WaitUntilRead());
    terminal.Resize(80, 24);
    ExpectScreen(
        terminal,
        [](const Screen& s) {
            return s.Contains("2.5 Hz") && s.Contains("Dry:  70%") && Focused(s, "Frequency");
        },
        "the window once the terminal is large enough, unchanged");

    terminal.Type("\x1b");  // a lone Escape, not the start of a key's sequence
    EXPECT_EQ(terminal.Wait(), 0) << terminal.screen().Dump();
    EXPECT_TRUE(
        terminal.screen().Contains("rate 2.5 Hz, mix 30 % wet, depth 50 (9.77 ms); not "
                                   "saved (no --save)"))
        << terminal.screen().Dump();
}

// However small the terminal, the message fits it without scrolling, and its way out shows.
TEST_F(SettingsTerminal, TheMessageFitsATinyTerminal) {
    PseudoTerminal terminal(20, 5);
    terminal.Start(Preset());
    ExpectScreen(
        terminal,
        [](const Screen& s) {
            return s.Rows().size() == 5 && s.Rows().front().starts_with("needs at least 80 by") &&
                   s.Rows().back().starts_with("to close. ");
        },
        "the last lines of the message, wrapped at 20 columns");
    terminal.Type("q");
    EXPECT_EQ(terminal.Wait(), 0) << terminal.screen().Dump();
}

// Every signal that ends the program gives the terminal back, also after a change was saved
// (a save replaces its file, and the handlers of that must not stand in for the terminal's), and
// leaves no temporary file beside the preset.
TEST_F(SettingsTerminal, ASignalEndsTheProgramWithTheTerminalGivenBack) {
    // An abort would dump core into the test's folder.
    const rlimit noCore{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    const struct {
        const char* how;
        int signal;
        const char* keys;  // typed on the terminal, or null: the signal is sent
    } rows[] = {
        {"Ctrl+C", SIGINT, "\x03"},
        {"Ctrl+\\", SIGQUIT, "\x1c"},
        {"kill", SIGTERM, nullptr},
        {"hang-up", SIGHUP, nullptr},
        {"user signal 1", SIGUSR1, nullptr},
        {"user signal 2", SIGUSR2, nullptr},
        {"alarm", SIGALRM, nullptr},
        {"broken pipe", SIGPIPE, nullptr},
        {"processor time", SIGXCPU, nullptr},
        {"file size", SIGXFSZ, nullptr},
        {"virtual timer", SIGVTALRM, nullptr},
        {"profiling timer", SIGPROF, nullptr},
        {"abort", SIGABRT, nullptr},
        {"real-time signal", SIGRTMIN + 1, nullptr},
    };
    const struct {
        const char* name;
        const char* file;     // in the test's folder, or null: nothing is saved
        const char* element;  // "#..." after it
    } targets[] = {{"no --save", nullptr, ""},
                   {"an INI section", "p.ini", "#A"},
                   {"an XML element", "p.xml", "#E"}};
    for (const auto& target : targets) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.how) + ", " + target.name);
            std::filesystem::remove_all(Path("saved"));
            std::filesystem::create_directory(Path("saved"));
            PseudoTerminal terminal(80, 24);
            const termios before = terminal.Mode();
            std::vector<std::string> args = Preset();
            if (target.file != nullptr) {
                args.insert(args.end(), {"--save", Path("saved").string() + "/" + target.file +
                                                       target.element});
            }
            terminal.Start(args);
            ExpectScreen(
                terminal, [](const Screen& s) { return s.alternate() && s.Contains("2.5 Hz"); },
                "the window");
            if (target.file != nullptr) {
                terminal.Type(kRight);
                ExpectScreen(
                    terminal, [](const Screen& s) { return s.Contains("saved (1)"); },
                    "the saved change");
            }
            if (row.keys != nullptr) {
                terminal.Type(row.keys);
            } else {
                kill(terminal.pid(), row.signal);
            }
            int signal = 0;
            EXPECT_EQ(terminal.Wait(&signal), -1);
            EXPECT_EQ(signal, row.signal);
            EXPECT_FALSE(terminal.screen().alternate());
            EXPECT_TRUE(terminal.screen().cursorVisible());
            const termios after = terminal.Mode();
            EXPECT_EQ(after.c_lflag, before.c_lflag);
            EXPECT_EQ(after.c_iflag, before.c_iflag);
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(Path("saved"))) {
                left.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(left, target.file != nullptr ? std::vector<std::string>{target.file}
                                                   : std::vector<std::string>{});
        }
    }
}

TEST_F(SettingsTerminal, AChangeThatCannotBeSavedIsShownAndFailsTheRun) {
    PseudoTerminal terminal(80, 24);
    std::vector<std::string> args = Preset();
    args.insert(args.end(), {"--save", Path("missing/presets.ini").string() + "#Slow"});
    terminal.Start(args);
    ExpectScreen(
        terminal, [](const Screen& s) { return s.Contains("2.5 Hz"); }, "the window");
    terminal.Type(kRight);
    ExpectScreen(
        terminal, [](const Screen& s) { return s.Contains("2.6 Hz") && s.Contains("NOT SAVED"); },
        "the failed save on the status line");
    terminal.Type("q");
    EXPECT_EQ(terminal.Wait(), 1);
    EXPECT_TRUE(terminal.screen().Contains("the last change was not saved"))
        << terminal.screen().Dump();
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

}  // namespace
