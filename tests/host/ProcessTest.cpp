// SPDX-License-Identifier: ISC
// What `process` writes: the plug-in's output for the input, in the input's format, the same for
// every block size, followed by the delayed signal's tail.
#include <gtest/gtest.h>

#include <cstdio>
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

// Channels shared out over several instances, each on its own thread, give the samples that one
// instance gives for all of them, however they divide and whatever the block.
TEST_F(ProcessTest, EveryShareOfTheChannelsGivesTheSameOutput) {
    struct ShareCase {
        int channels;
        int threads;  // more than the channels: one per channel
        int32_t block;
        int64_t frames;
    };
    // The longest writes more than the writer's step between two hints to the disk.
    const ShareCase cases[] = {{2, 1, 4096, 50000},  {2, 2, 4096, 50000}, {2, 8, 1000, 50000},
                               {3, 2, 4097, 50000},  {5, 3, 64, 50000},   {8, 3, 777, 50000},
                               {8, 8, 16384, 300000}};
    for (const ShareCase& row : cases) {
        SCOPED_TRACE(std::to_string(row.channels) + " channels on " + std::to_string(row.threads) +
                     " threads, blocks of " + std::to_string(row.block));
        WriteAudio(Path("in"), Tones(row.channels, kRate, row.frames),
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const Audio input = ReadAudio(Path("in"));
        const Audio output = Process({"--channel-threads", std::to_string(row.threads), "--block",
                                      std::to_string(row.block)});
        ExpectPrefixOf(output, ProcessDirectly(input, kReferenceSilence), 0.0);
        EXPECT_GT(output.frames(), input.frames());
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

// What libsndfile can carry of a WAV file besides its audio comes through: the speaker of each
// channel, broadcast information, cue points and the instrument's loops.
TEST_F(ProcessTest, WavChannelMapsAndChunksAreKept) {
    const std::vector<int> surroundSide = {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,
                                           SF_CHANNEL_MAP_CENTER,    SF_CHANNEL_MAP_LFE,
                                           SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
    const std::vector<int> sevenOne = {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,
                                       SF_CHANNEL_MAP_CENTER,    SF_CHANNEL_MAP_LFE,
                                       SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT,
                                       SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
    for (const std::vector<int>& map : {surroundSide, sevenOne}) {
        SCOPED_TRACE(map.size());
        const int channels = static_cast<int>(map.size());
        SF_INFO info{0, kRate, channels, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0, 0};
        SNDFILE* file = sf_open(Path("in").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<int> written = map;
        ASSERT_TRUE(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, written.data(),
                               static_cast<int>(written.size() * sizeof(int))));
        SF_BROADCAST_INFO broadcast{};
        std::snprintf(broadcast.description, sizeof broadcast.description, "take 3");
        std::snprintf(broadcast.originator, sizeof broadcast.originator, "studio B");
        broadcast.time_reference_low = 123456;
        ASSERT_TRUE(sf_command(file, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast));
        SF_CUES cues{};
        cues.cue_count = 2;
        cues.cue_points[0] = {1, 100, 0x61746164, 0, 0, 100, ""};  // "data"
        cues.cue_points[1] = {2, 900, 0x61746164, 0, 0, 900, ""};
        ASSERT_TRUE(sf_command(file, SFC_SET_CUE, &cues, sizeof cues));
        SF_INSTRUMENT instrument{};
        instrument.basenote = 60;
        instrument.loop_count = 1;
        instrument.loops[0] = {SF_LOOP_FORWARD, 200, 800, 0};
        ASSERT_TRUE(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument));
        const Audio tones = Tones(channels, kRate, 2000);
        sf_writef_float(file, tones.samples.data(), tones.frames());
        sf_close(file);

        // Named as the input's own format, or with the ".wav" that WAVE_FORMAT_EXTENSIBLE shares.
        for (const char* name : {"out", "out.wav"}) {
            SCOPED_TRACE(name);
            const HostResult result = Run({"process", Path("in"), Path(name), "--no-tail"});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            SF_INFO outInfo{};
            SNDFILE* out = sf_open(Path(name).c_str(), SFM_READ, &outInfo);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(outInfo.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16);
            std::vector<int> read(map.size());
            EXPECT_TRUE(sf_command(out, SFC_GET_CHANNEL_MAP_INFO, read.data(),
                                   static_cast<int>(read.size() * sizeof(int))));
            EXPECT_EQ(read, map);
            SF_BROADCAST_INFO readBroadcast{};
            EXPECT_TRUE(
                sf_command(out, SFC_GET_BROADCAST_INFO, &readBroadcast, sizeof readBroadcast));
            EXPECT_STREQ(readBroadcast.description, "take 3");
            EXPECT_STREQ(readBroadcast.originator, "studio B");
            EXPECT_EQ(readBroadcast.time_reference_low, 123456u);
            SF_CUES readCues{};
            EXPECT_TRUE(sf_command(out, SFC_GET_CUE, &readCues, sizeof readCues));
            ASSERT_EQ(readCues.cue_count, 2u);
            EXPECT_EQ(readCues.cue_points[1].sample_offset, 900u);
            SF_INSTRUMENT readInstrument{};
            EXPECT_TRUE(
                sf_command(out, SFC_GET_INSTRUMENT, &readInstrument, sizeof readInstrument));
            EXPECT_EQ(readInstrument.basenote, 60);
            ASSERT_EQ(readInstrument.loop_count, 1);
            EXPECT_EQ(readInstrument.loops[0].start, 200u);
            EXPECT_EQ(readInstrument.loops[0].end, 800u);
            sf_close(out);
        }
    }
}

}  // namespace
}  // namespace hosttest
