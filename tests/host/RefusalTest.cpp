// SPDX-License-Identifier: ISC
// Every bad run ends with a message and a non-zero exit, leaves no output and no temporary file
// behind, and never touches the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

// Polls `ready` every 10 ms for up to 5 s; whether it came true.
bool Eventually(const std::function<bool()>& ready) {
    for (int i = 0; i < 500; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool AnyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}

class RefusalTest : public HostTest {
  protected:
    void WriteInput(int channels = 2, int rate = 44100) {
        WriteAudio(Path("in.wav"), Tones(channels, rate, 4000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }

    // A good input with its bytes changed by `damage`.
    void WriteDamagedInput(const std::function<void(std::string&)>& damage) {
        WriteInput();
        std::string bytes = ReadWholeFile(Path("in.wav"));
        damage(bytes);
        std::ofstream(Path("in.wav"), std::ios::binary | std::ios::trunc) << bytes;
    }

    // Starts `args` reading the FIFO `fifo`, which gets `bytes` and then nothing more while its
    // writing end (in `pipe`) stays open: the host is caught inside the stream for certain.
    pid_t StartOnStalledFifo(const std::vector<std::string>& args, const std::string& fifo,
                             const std::string& bytes, int* pipe) {
        EXPECT_EQ(mkfifo(Path(fifo).c_str(), 0600), 0);
        const pid_t pid = Start(args);
        *pipe = open(Path(fifo).c_str(), O_WRONLY);
        EXPECT_GE(*pipe, 0);
        EXPECT_EQ(write(*pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        return pid;
    }

    // Runs `process in out` and expects a failure that names `message` and changes nothing.
    void ExpectRefused(const std::string& in, const std::string& out, const std::string& message) {
        const std::vector<std::string> before = Listing();
        const std::string input = std::filesystem::exists(in) ? ReadWholeFile(in) : "";
        const HostResult result = Run({"process", in, out});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Listing(), before);
        if (!input.empty()) {
            EXPECT_EQ(ReadWholeFile(in), input) << "the input changed";
        }
    }
};

TEST_F(RefusalTest, BadInputs) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"missing", [] {}, "cannot read"},
        {"not audio", [&] { std::ofstream(Path("in.wav")) << "RIFF but not really"; },
         "not an audio file"},
        {"a folder", [&] { std::filesystem::create_directory(Path("in.wav")); }, "folder"},
        {"zero-length", [&] { std::ofstream(Path("in.wav")); }, "not an audio file"},
        {"a wrong header", [&] { WriteDamagedInput([](std::string& b) { b[8] = 'X'; }); },
         "not an audio file"},
        {"truncated", [&] { WriteDamagedInput([](std::string& b) { b.resize(b.size() / 2); }); },
         "truncated"},
        {"a header without its audio",
         [&] { WriteDamagedInput([](std::string& b) { b.resize(b.find("data") + 8); }); },
         "truncated"},
        {"9 channels", [&] { WriteInput(9); }, "9 channels"},
        {"a rate the plug-in refuses", [&] { WriteInput(2, 768000); }, "768000 Hz"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(Path("in.wav"));
        row.prepare();
        ExpectRefused(Path("in.wav"), Path("out.wav"), row.message);
    }
}

// Compressed streams cut short decode without an error, only shorter than their headers say; the
// host compares what it read with what the header promises. Files whose headers promise nothing
// are not taken for cut ones.
TEST_F(RefusalTest, InputsCutShortInAnyFormat) {
    const Audio tones = Tones(2, 44100, 44100);
    const struct {
        const char* name;
        int format;
    } formats[] = {
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"in.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        {"in.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
        {"in.au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
        {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const auto& row : formats) {
        SCOPED_TRACE(row.name);
        WriteAudio(Path(row.name), tones, row.format);
        const std::string whole = ReadWholeFile(Path(row.name));
        std::ofstream(Path(row.name), std::ios::binary | std::ios::trunc)
            << whole.substr(0, whole.size() / 2);
        ExpectRefused(Path(row.name), Path("out"), "is truncated");
        std::filesystem::remove(Path(row.name));
    }

    // A WAV and an AU written as a stream (their sizes never filled in), and an MP3 without the
    // tag that gives its length, whose length libsndfile can only estimate.
    WriteAudio(Path("stream.wav"), tones, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::string wav = ReadWholeFile(Path("stream.wav"));
    wav.replace(wav.find("data") + 4, 4, "\xFF\xFF\xFF\xFF");
    WriteAudio(Path("stream.au"), tones, SF_FORMAT_AU | SF_FORMAT_PCM_16);
    std::string au = ReadWholeFile(Path("stream.au"));
    au.replace(8, 4, "\xFF\xFF\xFF\xFF");
    std::ofstream(Path("stream.au"), std::ios::binary | std::ios::trunc) << au;
    WriteAudio(Path("untagged.mp3"), tones, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    std::string mp3 = ReadWholeFile(Path("untagged.mp3"));
    for (const char* tag : {"Xing", "Info"}) {
        if (const size_t at = mp3.find(tag); at != std::string::npos) mp3.replace(at, 4, "....");
    }
    std::ofstream(Path("stream.wav"), std::ios::binary | std::ios::trunc) << wav;
    std::ofstream(Path("untagged.mp3"), std::ios::binary | std::ios::trunc) << mp3;
    for (const char* name : {"stream.wav", "stream.au", "untagged.mp3"}) {
        SCOPED_TRACE(name);
        const HostResult result = Run({"process", Path(name), Path("out"), "--quiet"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("truncated"), std::string::npos) << result.err;
    }
}

// An AIFF input just under the 4 GiB its header can count, sparse on disk: with the tail the
// output would pass it, so it is refused before anything is written.
TEST_F(RefusalTest, AnOutputItsContainerCannotCountIsRefusedBeforeWriting) {
    WriteAudio(Path("in.aiff"), Tones(1, 44100, 1000), SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    std::string bytes = ReadWholeFile(Path("in.aiff"));
    const uint32_t frames = (0xFFFFFFFFu - (1u << 20) - 100) / 2;
    const auto putBigEndian = [&bytes](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    const size_t ssnd = bytes.find("SSND");
    ASSERT_NE(ssnd, std::string::npos);
    putBigEndian(bytes.find("COMM") + 10, frames);
    putBigEndian(ssnd + 4, 8 + frames * 2);
    const uint64_t size = ssnd + 16 + uint64_t{frames} * 2;
    putBigEndian(4, static_cast<uint32_t>(size - 8));
    bytes.resize(ssnd + 16);
    std::ofstream(Path("in.aiff"), std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::resize_file(Path("in.aiff"), size);

    const HostResult result = Run({"process", Path("in.aiff"), Path("out.aiff")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("that AIFF can count in its header"), std::string::npos)
        << result.err;
    EXPECT_EQ(Listing(), std::vector<std::string>{"in.aiff"});
}

TEST_F(RefusalTest, OutputsThatCannotBeWritten) {
    WriteInput();
    std::ofstream(Path("plain")) << "a file, not a folder";
    std::filesystem::create_directory(Path("folder"));
    ExpectRefused(Path("in.wav"), Path("missing/out.wav"), "cannot write");
    ExpectRefused(Path("in.wav"), Path("plain/out.wav"), "cannot write");
    ExpectRefused(Path("in.wav"), Path("folder"), "folder");
}

// libsndfile's own texts say little ("Format not recognised", "does not support pipe write"):
// the host says what it could not do and what to do instead.
TEST_F(RefusalTest, AudioFailuresSayWhatToDo) {
    WriteInput();
    std::ofstream(Path("text.wav")) << "just text";
    ASSERT_EQ(mkfifo(Path("fifo.wav").c_str(), 0600), 0);
    const int fifo = open(Path("fifo.wav").c_str(), O_RDWR | O_NONBLOCK);
    const struct {
        std::string in, out, message;
    } cases[] = {
        {Path("text.wav"), Path("out.wav"),
         "is not an audio file that can be read: its format is not one that libsndfile reads"},
        {Path("in.wav"), Path("fifo.wav"),
         "into a FIFO or pipe: the format's header is written last"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        const HostResult result = Run({"process", row.in, row.out});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
    close(fifo);

    // Formats refused with the reason, and the limit that was passed.
    WriteInput(8, 48000);
    std::filesystem::rename(Path("in.wav"), Path("eight.wav"));
    WriteInput(2, 192000);
    std::filesystem::rename(Path("in.wav"), Path("fast.wav"));
    WriteInput(2, 384000);
    std::filesystem::rename(Path("in.wav"), Path("faster.wav"));
    WriteInput(2, 48000);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{Path("eight.wav"), Path("out.mp3")}, "MP3 holds 1 or 2 channels"},
        {{Path("fast.wav"), Path("out.mp3")}, "at 8000, 11025, 12000, 16000, 22050, 24000"},
        {{Path("faster.wav"), Path("out.wav")}, "it takes sample rates up to "},
        {{Path("in.wav"), Path("x.opus"), "--encoding", "vorbis"}, "an Ogg Opus file"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = {"process"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(Path("x.opus")));
    }
    // A name as long as a file name may be still leaves room for the temporary file's.
    const std::string longName = std::string(251, 'x') + ".wav";
    const HostResult result = Run({"process", Path("in.wav"), Path(longName), "--quiet"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(Path(longName)));
}

TEST_F(RefusalTest, TheInputIsNeverTheOutput) {
    WriteInput();
    std::filesystem::create_symlink(Path("in.wav"), Path("link.wav"));
    std::filesystem::create_hard_link(Path("in.wav"), Path("hard.wav"));
    for (const std::string& out :
         {Path("in.wav").string(), Path("link.wav").string(), Path("hard.wav").string(),
          (folder_ / "." / "in.wav").string()}) {
        SCOPED_TRACE(out);
        ExpectRefused(Path("in.wav"), out, "is the input");
    }
}

// A write that fails (here: beyond the file size limit, as on a full disk) half-way or at the end
// is reported with the system's reason, not as a fault of the format; neither the
// output nor the temporary file is left.
TEST_F(RefusalTest, AFailedWriteLeavesNoOutput) {
    // At 48 kHz, which Opus takes. The limit applies to the test's record of standard error too,
    // so the header itself cannot be the place of the failure here.
    WriteAudio(Path("in.wav"), Tones(2, 48000, 480000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const struct {
        const char* out;
        long limit;
    } rows[] = {{"out.wav", 1 << 20}, {"out.ogg", 4096}, {"out.flac", 30000}, {"out.opus", 4096}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.out) + " beyond " + std::to_string(row.limit) + " bytes");
        const HostResult result =
            Wait(Start({"process", Path("in.wav"), Path(row.out)}, row.limit));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(std::strerror(EFBIG)), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("choose another"), std::string::npos) << result.err;
        EXPECT_EQ(Listing(), std::vector<std::string>{"in.wav"});
    }
}

// Every signal that a handler can catch and that ends the program.
const int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT};

// An abort would dump core into the test's folder.
void NoCoreFiles() {
    const rlimit none{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &none), 0);
}

// The host stops in the middle of a stream when a signal ends it, and removes the half-written
// output. The input comes through a pipe that the test stops feeding, so the host is caught
// mid-way for certain.
TEST_F(RefusalTest, SignalsLeaveNoOutput) {
    NoCoreFiles();
    WriteAudio(Path("source.wav"), Tones(2, 44100, 44100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string half = ReadWholeFile(Path("source.wav")).substr(0, 200000);
    for (int signal : kEndingSignals) {
        SCOPED_TRACE(strsignal(signal));
        int pipe = -1;
        const pid_t pid =
            StartOnStalledFifo({"process", Path("in.wav"), Path("out.wav")}, "in.wav", half, &pipe);

        // Wait for the temporary output to appear: the host is then inside the stream.
        EXPECT_TRUE(Eventually([&] { return AnyStartsWith(Listing(), ".out.wav."); }));
        kill(pid, signal);
        const HostResult result = Wait(pid);
        close(pipe);
        EXPECT_EQ(result.signal, signal);
        std::filesystem::remove(Path("in.wav"));
        EXPECT_EQ(Listing(), std::vector<std::string>{"source.wav"});
    }
}

// In a batch, a signal keeps the outputs already committed and removes those still being written:
// one input is whole, the other comes through a pipe that stops half-way.
TEST_F(RefusalTest, AnInterruptedBatchKeepsTheFilesItFinished) {
    NoCoreFiles();
    WriteAudio(Path("whole.wav"), Tones(2, 44100, 4410), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteAudio(Path("source.wav"), Tones(2, 44100, 44100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string half = ReadWholeFile(Path("source.wav")).substr(0, 200000);
    const auto names = [&] {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Path("out"), error)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    };
    for (int signal : kEndingSignals) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove_all(Path("out"));
        int pipe = -1;
        const pid_t pid = StartOnStalledFifo({"process", Path("whole.wav"), Path("piped.wav"), "-o",
                                              Path("out").string(), "-j", "2", "-q"},
                                             "piped.wav", half, &pipe);

        // Wait for the whole file's output and the piped file's temporary output.
        EXPECT_TRUE(Eventually([&] {
            const std::vector<std::string> found = names();
            return AnyStartsWith(found, "whole.wav") && AnyStartsWith(found, ".piped.wav.");
        }));
        kill(pid, signal);
        const HostResult result = Wait(pid);
        close(pipe);
        std::filesystem::remove(Path("piped.wav"));
        EXPECT_EQ(result.signal, signal);
        EXPECT_EQ(names(), std::vector<std::string>{"whole.wav"});
        SF_INFO info{};
        const Audio kept = ReadAudio(Path("out/whole.wav"), &info);
        EXPECT_EQ(kept.frames(), 4410 + 434);  // the input and the tail at depth 50, 44.1 kHz
    }
}

// SIGKILL cannot be caught: what a killed run leaves, the next run that writes into the same folder
// removes, and nothing else there: not the file of a writer that still runs (it holds its lock),
// not a name that only looks alike.
TEST_F(RefusalTest, TheNextRunRemovesWhatAKilledRunLeft) {
    WriteAudio(Path("source.wav"), Tones(2, 44100, 44100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string half = ReadWholeFile(Path("source.wav")).substr(0, 200000);
    std::filesystem::create_directory(Path("out"));
    // A live writer's temporary file, and names of other programs.
    const int live = open(Path("out/.live.wav.vibrato-Ab12Cd").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    std::ofstream(Path("out/.other.wav.Ab12Cd")) << "rsync's";
    std::ofstream(Path("out/other.vibrato-Ab12Cd")) << "not hidden";
    const std::vector<std::string> kept = {".live.wav.vibrato-Ab12Cd", ".other.wav.Ab12Cd",
                                           "other.vibrato-Ab12Cd"};
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };

    int pipe = -1;
    const pid_t pid = StartOnStalledFifo({"process", Path("in.wav"), Path("out/killed.wav")},
                                         "in.wav", half, &pipe);
    EXPECT_TRUE(Eventually([&] { return AnyStartsWith(names(), ".killed.wav.vibrato-"); }));
    kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid).signal, SIGKILL);
    close(pipe);
    EXPECT_TRUE(AnyStartsWith(names(), ".killed.wav.vibrato-")) << "nothing was left to remove";

    const HostResult next = Run({"process", "-q", Path("source.wav"), Path("out/next.wav")});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    std::vector<std::string> expected = kept;
    expected.push_back("next.wav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    close(live);
}

}  // namespace
}  // namespace hosttest
