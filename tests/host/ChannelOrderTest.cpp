// SPDX-License-Identifier: ISC
// Channels keep their places through Ogg Vorbis and Ogg Opus, which store them in Vorbis order
// rather than the WAVEX order of the other containers: each channel of a WAV input carries a tone
// of its own, and each is looked for where the output's order puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

constexpr int kRate = 48000;  // Opus takes no other of the usual rates
constexpr int64_t kFrames = kRate / 2;

// The tone of WAVEX channel c; the LFE channel (the fourth of 6 to 8) gets a low one, which the
// low-pass of the LFE place keeps.
double ToneOf(int channels, int c) {
    return channels >= 6 && c == 3 ? 60.0 : 300.0 + 170.0 * c;
}

Audio DistinctTones(int channels) {
    Audio audio{channels, kRate, std::vector<float>(kFrames * channels)};
    for (int64_t f = 0; f < kFrames; ++f) {
        for (int c = 0; c < channels; ++c) {
            audio.samples[f * channels + c] =
                static_cast<float>(0.3 * std::sin(2.0 * M_PI * ToneOf(channels, c) * f / kRate));
        }
    }
    return audio;
}

// The strength of `frequency` in channel `c`, by correlation over the middle of the file (away
// from the codec's start-up and the tail).
double Strength(const Audio& audio, int c, double frequency) {
    double re = 0, im = 0;
    const int64_t from = audio.frames() / 4, to = audio.frames() * 3 / 4;
    for (int64_t f = from; f < to; ++f) {
        const double x = audio.samples[f * audio.channels + c];
        re += x * std::cos(2.0 * M_PI * frequency * f / audio.sampleRate);
        im += x * std::sin(2.0 * M_PI * frequency * f / audio.sampleRate);
    }
    return std::hypot(re, im) * 2 / static_cast<double>(to - from);
}

// Expects channel `place` of `audio` to carry WAVEX channel `source`'s tone at about its level,
// and no other tone.
void ExpectToneAt(const Audio& audio, int place, int source) {
    SCOPED_TRACE("channel " + std::to_string(place + 1));
    const int channels = audio.channels;
    EXPECT_GT(Strength(audio, place, ToneOf(channels, source)), 0.2);
    for (int other = 0; other < channels; ++other) {
        if (other != source) {
            EXPECT_LT(Strength(audio, place, ToneOf(channels, other)), 0.03);
        }
    }
}

class ChannelOrderTest : public HostTest {};

TEST_F(ChannelOrderTest, OggOutputsHoldTheChannelsInVorbisOrderAndReadBackInPlace) {
    // The WAVEX channel at each Vorbis place.
    const std::vector<std::vector<int>> vorbisFromWave = {
        {0, 2, 1},          {0, 1, 2, 3},          {0, 2, 1, 3, 4},
        {0, 2, 1, 4, 5, 3}, {0, 2, 1, 5, 6, 4, 3}, {0, 2, 1, 6, 7, 4, 5, 3}};
    for (const char* container : {"ogg", "opus"}) {
        for (const std::vector<int>& order : vorbisFromWave) {
            const int channels = static_cast<int>(order.size());
            SCOPED_TRACE(std::to_string(channels) + " channels to ." + container);
            WriteAudio(Path("in.wav"), DistinctTones(channels), SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
            const std::string out = Path(std::string("out.") + container).string();
            const HostResult written = Run({"process", "-q", "--mix", "0", Path("in.wav"), out});
            ASSERT_EQ(written.exitCode, 0) << written.err;
            // libsndfile hands Ogg frames on as stored.
            const Audio stored = ReadAudio(out);
            ASSERT_EQ(stored.channels, channels);
            for (int place = 0; place < channels; ++place)
                ExpectToneAt(stored, place, order[place]);

            // And back into WAV, each channel in its own place again.
            const HostResult back =
                Run({"process", "-q", "--mix", "0", out, Path("back.wav").string()});
            ASSERT_EQ(back.exitCode, 0) << back.err;
            const Audio restored = ReadAudio(Path("back.wav"));
            for (int c = 0; c < channels; ++c) ExpectToneAt(restored, c, c);
        }
    }
}

}  // namespace
}  // namespace hosttest
