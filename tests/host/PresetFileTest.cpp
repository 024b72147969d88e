// SPDX-License-Identifier: ISC
// What the host keeps of the XML and INI files it saves presets into, and the names and files it
// refuses because they could not be saved or found again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

class PresetFileTest : public HostTest {
  protected:
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    // Runs `args` and expects a failure naming `message` that changes no file.
    void ExpectRefused(const std::vector<std::string>& args, const std::string& message) {
        const std::vector<std::string> before = Listing();
        std::vector<std::string> contents;
        // Only regular files are read: a FIFO among them would wait for a writer.
        const auto read = [this](const std::string& name) {
            return std::filesystem::is_regular_file(Path(name)) ? ReadWholeFile(Path(name)) : "";
        };
        for (const std::string& name : before) contents.push_back(read(name));
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_EQ(Listing(), before);
        for (size_t i = 0; i < before.size() && i < contents.size(); ++i) {
            EXPECT_EQ(read(before[i]), contents[i]) << before[i] << " changed";
        }
    }
    std::string ShownDepth(const std::string& place) {
        const HostResult shown = Run({"preset", "show", place});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        const size_t at = shown.out.find("depth: ");
        return at == std::string::npos
                   ? ""
                   : shown.out.substr(at + 7, shown.out.find(' ', at + 7) - at - 7);
    }
};

TEST_F(PresetFileTest, ElementNamesThatXmlCannotHoldAreRefused) {
    Put("p.xml", "<Preset/>");
    for (const char* name : {"My Preset", "1abc", "a&b", "A/B", "-x", "a<b"}) {
        SCOPED_TRACE(name);
        ExpectRefused({"preset", "save", Path("p.xml").string() + "#" + name, "--depth", "3"},
                      "is not a valid XML element name");
    }
    // Names XML does take, letters of any script among them, save and read back.
    for (const char* name : {"_a.b-1", "été", "ns:Slow", "日本"}) {
        SCOPED_TRACE(name);
        const std::string place = Path("p.xml").string() + "#" + name;
        EXPECT_EQ(Run({"preset", "save", place, "--depth", "7"}).exitCode, 0);
        EXPECT_EQ(ShownDepth(place), "7");
    }
}

TEST_F(PresetFileTest, ConcurrentXmlSavesLoseNoElement) {
    constexpr int kWriters = 10;
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
            const std::string place = Path("p.xml").string() + "#P" + std::to_string(i);
            const std::string depth = std::to_string(i + 1);
            execl(HOST_PATH, HOST_PATH, "preset", "save", place.c_str(), "--depth", depth.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(ShownDepth(Path("p.xml").string() + "#P" + std::to_string(i)),
                  std::to_string(i + 1));
    }
}

// The values of section [K] of an INI file as the plug-in stores them, "Frequency/Amplitude/Depth",
// or what was found instead.
std::string SectionK(const std::string& bytes) {
    const size_t start = bytes.find("[K]\n");
    if (start == std::string::npos) return "no [K]";
    const size_t end = bytes.find("\n[", start + 1);
    const std::string section = bytes.substr(start, end == std::string::npos ? end : end - start);
    std::string values;
    for (const char* key : {"Frequency=", "Amplitude=", "Depth="}) {
        const size_t at = section.find(std::string("\n") + key);
        if (at == std::string::npos) return section;
        const size_t from = at + 1 + std::strlen(key);
        if (!values.empty()) values += '/';
        values += section.substr(from, section.find('\n', from) - from);
    }
    return values;
}

// Other presets around [K], so that a save takes long enough to be caught in the middle.
std::string Padding(size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "[Other" + std::to_string(i) + "]\nFrequency=250\nAmplitude=50\nDepth=50\n";
    }
    return text;
}

// The plug-in writes a preset one key at a time; the file is replaced once, with all of them. A
// reader sees the old preset or a new one whole, and of saves at the same time each is whole.
TEST_F(PresetFileTest, IniSavesAtTheSameTimeAreEachWholeToEveryReader) {
    Put("p.ini", "[K]\nFrequency=100\nAmplitude=10\nDepth=30\n" + Padding(2 << 20));
    std::set<std::string> saved = {"100/10/30"};
    constexpr int kWriters = 20;
    std::vector<pid_t> writers;
    for (int i = 1; i <= kWriters; ++i) {
        saved.insert(std::to_string(100 + 10 * i) + "/" + std::to_string(10 + i) + "/" +
                     std::to_string(30 + i));
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
            const std::string place = Path("p.ini").string() + "#K";
            const std::string rate = std::to_string(1 + i / 10) + "." + std::to_string(i % 10);
            const std::string mix = std::to_string(10 + i), depth = std::to_string(30 + i);
            execl(HOST_PATH, HOST_PATH, "preset", "save", place.c_str(), "--rate", rate.c_str(),
                  "--mix", mix.c_str(), "--depth", depth.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        writers.push_back(pid);
    }
    // Reads while the writers run.
    int reads = 0, mixed = 0;
    for (bool running = true; running; ++reads) {
        const std::string values = SectionK(ReadWholeFile(Path("p.ini")));
        if (saved.count(values) == 0) {
            ++mixed;
            ADD_FAILURE() << "read " << reads << ": " << values;
        }
        running = false;
        for (const pid_t pid : writers) running = running || waitpid(pid, nullptr, WNOHANG) == 0;
    }
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    for (const pid_t pid : writers) waitpid(pid, nullptr, 0);
    const std::string last = SectionK(ReadWholeFile(Path("p.ini")));
    EXPECT_TRUE(saved.count(last) == 1 && last != "100/10/30") << last;
    EXPECT_EQ(Listing(), std::vector<std::string>{"p.ini"});
}

// A save killed at any moment leaves the old preset or the new one, whole. What a caught signal
// would leave is removed at once; what SIGKILL leaves, by the next save into the folder.
TEST_F(PresetFileTest, AKilledIniSaveLeavesTheOldPresetOrTheNew) {
    const rlimit noCore{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    const std::string old = "[K]\nFrequency=100\nAmplitude=10\nDepth=30\n" + Padding(9 << 20);
    for (int signal : {SIGKILL, SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGUSR1, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        Put("p.ini", old);
        const pid_t pid =
            Start({"preset", "save", Path("p.ini").string() + "#K", "--rate", "2", "--mix", "70"});
        // Caught while the plug-in writes its keys into the staged copy.
        bool staged = false;
        for (int i = 0; i < 2000 && !staged; ++i) {
            for (const std::string& name : Listing())
                staged = staged || name.starts_with(".p.ini.");
            if (!staged) usleep(1000);
        }
        EXPECT_TRUE(staged);
        kill(pid, signal);
        EXPECT_EQ(Wait(pid).signal, signal);
        const std::string values = SectionK(ReadWholeFile(Path("p.ini")));
        EXPECT_TRUE(values == "100/10/30" || values == "200/70/50") << values;
        if (signal == SIGKILL) {
            EXPECT_EQ(
                Run({"preset", "save", Path("p.ini").string() + "#L", "--depth", "5"}).exitCode, 0);
        }
        EXPECT_EQ(Listing(), std::vector<std::string>{"p.ini"});
    }
}

// A save that would make the file larger than the host reads (text that is written escaped, or
// indented, grows) is refused and leaves the file as it was, so that it still reads.
TEST_F(PresetFileTest, AnXmlSaveNeverGrowsAFilePastWhatTheHostReads) {
    const std::string bytes = "<Presets><Notes>" + std::string(3 << 20, '>') +
                              "</Notes><E><Depth value=\"20\"/></E></Presets>";
    Put("big.xml", bytes);
    ASSERT_EQ(ShownDepth(Path("big.xml").string() + "#E"), "20");
    const HostResult saved =
        Run({"preset", "save", Path("big.xml").string() + "#E", "--depth", "7"});
    EXPECT_EQ(saved.exitCode, 1);
    EXPECT_NE(saved.err.find("larger than 8 MiB"), std::string::npos) << saved.err;
    EXPECT_TRUE(ReadWholeFile(Path("big.xml")) == bytes);
    EXPECT_EQ(Listing(), std::vector<std::string>{"big.xml"});
    EXPECT_EQ(ShownDepth(Path("big.xml").string() + "#E"), "20");
}

// An XML preset from a FIFO or pipe is read once, though the host looks at it twice (the preset,
// then its stored values); a FIFO that nothing writes to is given up on with a message.
TEST_F(PresetFileTest, AnXmlPresetFromAFifoIsReadOnceAndAFifoWithoutWriterEnds) {
    ASSERT_EQ(mkfifo(Path("p.xml").c_str(), 0600), 0);
    const pid_t pid = Start({"preset", "show", "--preset-xml", Path("p.xml").string()});
    const int fifo = open(Path("p.xml").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string xml = "<Preset><Depth Value=\"20\"/></Preset>";
    ASSERT_EQ(write(fifo, xml.data(), xml.size()), static_cast<ssize_t>(xml.size()));
    close(fifo);
    const HostResult shown = Wait(pid);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("depth: 20"), std::string::npos) << shown.out;

    const HostResult waited = Run({"preset", "show", "--preset-xml", Path("p.xml").string()});
    EXPECT_EQ(waited.exitCode, 1);
    EXPECT_NE(waited.err.find("it is a FIFO that nothing wrote to"), std::string::npos)
        << waited.err;
}

// "<song title="Café"><V/></song>" under a declaration of its encoding, in that encoding.
std::string Encoded(const std::string& encoding) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"" + encoding +
                             "\"?>\n<song title=\"Caf\xE9\"><V/></song>\n";
    if (encoding == "ISO-8859-1") return text;
    std::string utf16 = "\xFF\xFE";  // little-endian, with its byte-order mark
    for (const char c : text) utf16 += {c, '\0'};
    return utf16;
}
std::string Utf16Ascii(const std::string& bytes) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
    return text;
}

TEST_F(PresetFileTest, AnXmlFileKeepsItsEncoding) {
    struct Case {
        const char* encoding;
        const char* start;  // the bytes the file still starts with
    };
    for (const Case& row : {Case{"ISO-8859-1", "<?xml"}, Case{"UTF-16", "\xFF\xFE<"}}) {
        SCOPED_TRACE(row.encoding);
        Put("song.xml", Encoded(row.encoding));
        const HostResult saved =
            Run({"preset", "save", Path("song.xml").string() + "#V", "--depth", "3"});
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        const std::string bytes = ReadWholeFile(Path("song.xml"));
        EXPECT_EQ(bytes.substr(0, std::string(row.start).size()), row.start);
        const std::string text = row.encoding == std::string("UTF-16") ? Utf16Ascii(bytes) : bytes;
        EXPECT_NE(text.find(std::string("encoding=\"") + row.encoding + "\""), std::string::npos);
        EXPECT_NE(text.find("title=\"Caf\xE9\""), std::string::npos) << text;
        EXPECT_NE(text.find("<Depth Value=\"3\" />"), std::string::npos) << text;
        EXPECT_EQ(ShownDepth(Path("song.xml").string() + "#V"), "3");
    }
}

TEST_F(PresetFileTest, XmlThatCouldNotBeKeptIsRefused) {
    Put("dtd.xml", "<!DOCTYPE s [ <!ENTITY w \"5\"> ]>\n<s><Depth Value=\"&w;\"/></s>\n");
    Put("external.xml", "<!DOCTYPE s SYSTEM \"s.dtd\">\n<s><Depth Value=\"5\"/></s>\n");
    Put("cp1252.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<s a=\"\x80\"/>\n");
    Put("bad-utf8.xml", "<s a=\"\xFF\"><Depth Value=\"5\"/></s>\n");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {{"dtd.xml", "document type definition"},
                 {"external.xml", "document type definition"},
                 {"cp1252.xml", "declares the encoding windows-1252"},
                 {"bad-utf8.xml", "not valid in its encoding"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        ExpectRefused({"preset", "show", Path(row.file)}, row.message);
        ExpectRefused({"preset", "save", Path(row.file), "--depth", "3"}, row.message);
    }
}

TEST_F(PresetFileTest, IniTargetsThatCouldNotBeFoundAgainAreRefused) {
    WriteAudio(Path("song.wav"), Tones(1, 8000, 100), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    Put("p.ini", "[Slow]\r\nDepth=3\r\n");
    std::filesystem::create_directory(Path("folder.ini"));
    ASSERT_EQ(mkfifo(Path("fifo.ini").c_str(), 0600), 0);
    const std::string ini = Path("p.ini").string();
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"leading blank", {"preset", "save", ini + "# Slow", "--depth", "4"}, "blanks at its ends"},
        {"trailing blank",
         {"preset", "save", ini + "#Slow ", "--depth", "4"},
         "blanks at its ends"},
        {"blank, shown", {"preset", "show", ini + "#Slow\t"}, "blanks at its ends"},
        {"an audio file",
         {"preset", "save", Path("song.wav").string() + "#S", "--depth", "4"},
         "is not an INI file"},
        {"an audio file, shown",
         {"preset", "show", Path("song.wav").string() + "#S"},
         "is not an INI file"},
        {"a name that is not UTF-8",
         {"preset", "save", Path("p\xFF.ini").string() + "#S", "--depth", "4"},
         "is not valid UTF-8"},
        {"a section that is not UTF-8",
         {"preset", "save", ini + "#S\xFF", "--depth", "4"},
         "is not valid UTF-8"},
        {"a folder", {"preset", "show", Path("folder.ini").string() + "#S"}, "is a folder"},
        {"a FIFO, shown", {"preset", "show", Path("fifo.ini").string() + "#S"}, "is a FIFO"},
        {"a folder, saved into",
         {"preset", "save", Path("folder.ini").string() + "#S", "--depth", "4"},
         "is a folder"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ExpectRefused(row.args, row.message);
    }
}

// The plug-in clamps, wraps or zeroes stored values it cannot take, differently in each place;
// `preset show` says which were out of range or no number, and what they became.
TEST_F(PresetFileTest, ShowWarnsOfStoredValuesThePluginCannotTake) {
    Put("p.ini",
        "[S]\r\nFrequency=4294967296\r\nAmplitude=abc\r\nDepth=-5\r\n[Good]\r\n"
        "Frequency=230\r\nAmplitude=80\r\nDepth=20\r\n");
    Put("p.xml",
        "<P><Frequency Value=\"4294967296\"/><Amplitude Value=\"7x\"/>"
        "<Depth Value=\"0\"/></P>");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Odd", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const uint64_t wide = 230;
    const uint32_t huge = 0xFFFFFFFF;
    RegSetValueExW(key, L"Frequency", 0, REG_NONE, reinterpret_cast<const BYTE*>(&wide), 8);
    RegSetValueExW(key, L"Depth", 0, REG_NONE, reinterpret_cast<const BYTE*>(&huge), 4);
    RegCloseKey(key);
    const struct {
        std::string place;
        std::vector<std::string> warnings;
    } cases[] = {
        {Path("p.ini").string() + "#S",
         {"Frequency=4294967296 lies outside 10 to 1000 and does not even fit 32 bits; the "
          "plug-in reads it as rate 0.1 Hz",
          "Amplitude=abc is not a number; the plug-in reads it as mix 0 % wet",
          "Depth=-5 is negative, outside 1 to 100; the plug-in reads it as depth 100"}},
        {Path("p.xml"),
         {"Frequency=4294967296 lies outside 10 to 1000 and does not even fit 32 bits; the "
          "plug-in reads it as rate 10 Hz",
          "Amplitude=7x is not a number; the plug-in reads it as mix 7 % wet",
          "Depth=0 lies outside 1 to 100; the plug-in reads it as depth 1"}},
        {"HKCU\\Software\\Odd",
         {"Frequency is not a 32-bit number (it holds 8 bytes); the plug-in reads it as rate 10 Hz",
          "Depth=4294967295 lies outside 1 to 100; the plug-in reads it as depth 100"}},
        {Path("p.ini").string() + "#Good", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.place);
        const HostResult shown = Run({"preset", "show", row.place});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        std::string expected;
        for (const std::string& warning : row.warnings) {
            expected += "vibrato-host: warning: the stored " + warning + "\n";
        }
        EXPECT_EQ(shown.err, expected);
    }
}

// Each failure names the place and says why, in words rather than codes.
TEST_F(PresetFileTest, FailuresSayWhatWhereAndWhy) {
    const std::string ini = Path("p.ini").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"preset", "save", ini + "#", "--depth", "3"}, 2, "needs its section: "},
        {{"preset", "save", ini + "#a\nb", "--depth", "3"},
         1,
         "[a\nb]: a name or value holds a character that the file cannot keep (a line break)"},
        {{"preset", "show", "HKCU\\Software\\\\Vibrato"},
         2,
         "has an empty part (two backslashes in a row)"},
        {{"preset", "save", ini + "##Slow", "--depth", "3"}, 2, "p.ini# ends in '#'"},
        {{"preset", "save", Path("p.xml").string() + "##E", "--depth", "3"},
         2,
         "goes before the element"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.args[2]);
        const HostResult result = Run(row.args);
        EXPECT_EQ(result.exitCode, row.exitCode);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("##"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("error 161"), std::string::npos) << result.err;
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

}  // namespace
}  // namespace hosttest
