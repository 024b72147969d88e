// What `process` writes: the plug-in's output for the input, in the input's format, the same for
// every block size, followed by the delayed signal's tail.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/AudioFixtures.h"
#include "tests/host/DirectPlugin.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

constexpr int kRate = 44100;
// More silence than the longest delay the plug-in has (100 ms), so the reference holds all of it.
constexpr int64_t kReferenceSilence = kRate / 5;

class ProcessTest : public HostTest {
  protected:
    // Runs `process in out` with `extra` options and returns the output read back.
    Audio Process(const std::vector<std::string>& extra, SF_INFO* info = nullptr) {
        std::vector<std::string> args{"process", Path("in").string(), Path("out").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const HostResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Standard error is no terminal here: no progress bar, and nothing went wrong.
        EXPECT_EQ(result.err, "");
        return ReadAudio(Path("out"), info);
    }
};

struct FormatCase {
    const char* name;
    int format;
    int channels;
    double tolerance;  // one step of the encoding; 0 for floating point
};

TEST_F(ProcessTest, OutputIsThePluginsOutputInTheInputsFormat) {
    const FormatCase cases[] = {
        {"WAV float, mono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0.0},
        {"WAV float, stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0.0},
        {"WAV float, 8 channels", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8, 0.0},
        {"WAV 16-bit, stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1.0 / 32768},
        {"FLAC 24-bit, stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 1.0 / (1 << 23)},
        {"AIFF 16-bit, 3 channels", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 3, 1.0 / 32768},
        {"W64 double, 5 channels", SF_FORMAT_W64 | SF_FORMAT_DOUBLE, 5, 0.0},
    };
    for (const FormatCase& row : cases) {
        SCOPED_TRACE(row.name);
        WriteAudio(Path("in"), Tones(row.channels, kRate, 30000), row.format);
        const Audio input = ReadAudio(Path("in"));  // as the host decodes it
        SF_INFO info{};
        const Audio output = Process({}, &info);
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.channels, row.channels);
        EXPECT_EQ(info.samplerate, kRate);

        const Audio reference = ProcessDirectly(input, kReferenceSilence);
        ExpectPrefixOf(output, reference, row.tolerance);
        // The tail holds the whole delayed signal, and no more than the longest delay.
        EXPECT_GT(output.frames(), LastSoundingFrame(reference));
        EXPECT_LE(output.frames(), input.frames() + kRate / 10 + 4);
    }
}

TEST_F(ProcessTest, EveryBlockSizeGivesTheSameOutput) {
    struct BlockCase {
        int32_t block;
        int64_t frames;  // small blocks get a shorter input, for time's sake
    };
    const BlockCase cases[] = {{1, 20000},     {3, 20000},      {4095, 70000},
                               {4096, 70000},  {4097, 70000},   {10000, 70000},
                               {16384, 70000}, {65537, 150000}, {200000, 150000}};
    for (const BlockCase& row : cases) {
        SCOPED_TRACE("block " + std::to_string(row.block));
        WriteAudio(Path("in"), Tones(2, kRate, row.frames), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const Audio output = Process({"--block", std::to_string(row.block), "--no-tail"});
        const Audio input = ReadAudio(Path("in"));
        EXPECT_EQ(output.frames(), input.frames());
        ExpectPrefixOf(output, ProcessDirectly(input, 0), 0.0);
    }
}

TEST_F(ProcessTest, NoTailStopsWithTheInput) {
    WriteAudio(Path("in"), Tones(2, kRate, 12345), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Audio input = ReadAudio(Path("in"));
    const Audio output = Process({"--no-tail"});
    EXPECT_EQ(output.frames(), input.frames());
    ExpectPrefixOf(output, ProcessDirectly(input, 0), 0.0);
    // With the tail (the default) the output runs on past the input.
    EXPECT_GT(Process({"--tail"}).frames(), input.frames());
}

TEST_F(ProcessTest, SummaryNamesWhatWasDoneAndQuietSaysNothing) {
    WriteAudio(Path("in"), Tones(2, kRate, 44100), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    HostResult result =
        Run({"process", Path("in").string(), Path("out").string(), "--block", "512"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const char* part : {"44100 frames", "1.00 s", "2 channels", "44100 Hz", "16 bit",
                             "blocks of 512", "rate 10 Hz", "100 % wet", "depth 50"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part << " missing in " << result.out;
    }
    result = Run({"process", Path("in").string(), Path("out").string(), "--quiet"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST_F(ProcessTest, ReplacesAnExistingOutput) {
    WriteAudio(Path("in"), Tones(1, kRate, 5000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteAudio(Path("out"), Tones(4, 8000, 100), SF_FORMAT_AU | SF_FORMAT_PCM_16);
    SF_INFO info{};
    const Audio output = Process({"--no-tail"}, &info);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(output.frames(), 5000);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in", "out"}));
}

}  // namespace
}  // namespace hosttest
