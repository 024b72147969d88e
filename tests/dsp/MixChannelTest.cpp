// SPDX-License-Identifier: ISC
// Both builds of the kernels (portable vector code and AVX) against the reference's arithmetic,
// bit for bit: the LFO's taps, and the channel pass on awkward samples (denormals, signed zeros,
// large values) and on run lengths that leave every possible tail after the four-frame groups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp/MixChannel.h"
#include "tests/dsp/Reference.h"
#include "tests/dsp/Signals.h"

namespace {

using MixFunction = void (*)(const float*, const vibrato::LfoTaps&, int32_t, double, double,
                             float*);

std::vector<float> AwkwardSamples(size_t count, std::mt19937& random) {
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const float special[] = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::denorm_min() * 77.0f,
                             std::numeric_limits<float>::min(),
                             3.0e38f,
                             -2.5e38f,
                             1.0f,
                             -1.0f};
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = i % 5 == 0 ? special[(i / 5) % std::size(special)] : uniform(random) * 1.5f;
    }
    return samples;
}

void ExpectMatchesReference(MixFunction mix) {
    std::mt19937 random(2024);
    const std::vector<float> history = AwkwardSamples(4000, random);
    const float* centre = history.data() + 2000;
    std::uniform_int_distribution<int32_t> swing(-1700, 2);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (int32_t frames : {0, 1, 2, 3, 4, 5, 7, 64, 255, 256}) {
        for (double dry : {0.0, 1.0, 0.3, fraction(random)}) {
            SCOPED_TRACE(std::to_string(frames) + " frames, dry " + std::to_string(dry));
            vibrato::LfoTaps taps{};
            std::vector<float> expected(static_cast<size_t>(frames));
            for (int32_t j = 0; j < frames; ++j) {
                taps.tapOffset[j] = j + swing(random) - 3;
                taps.frac[j] = j % 7 == 0 ? 0.0 : fraction(random);
                expected[static_cast<size_t>(j)] = reference::Sample(
                    centre + taps.tapOffset[j], centre[j], taps.frac[j], dry, 1.0 - dry);
            }
            std::vector<float> out(static_cast<size_t>(frames) + 1, 12345.0f);
            mix(centre, taps, frames, dry, 1.0 - dry, out.data());
            EXPECT_TRUE(testsignals::SameBits(out.data(), expected.data(), expected.size()));
            EXPECT_EQ(out.back(), 12345.0f) << "wrote past the run";
        }
    }
}

using TapsFunction = void (*)(const double*, double, int32_t, vibrato::LfoTaps&);

// The LFO half: floor and fraction of w = cosine * halfSwing as the reference takes them, around
// the integers too, where a truncating conversion rounds negative values up.
void ExpectTapsMatchReference(TapsFunction taps) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> cosine(-1.0, 1.0);
    for (double halfSwing : {22.05, 2205.0, 0.5, 8820.0}) {
        for (int32_t frames : {0, 1, 3, 4, 6, 255, 256}) {
            SCOPED_TRACE(std::to_string(frames) + " frames, halfSwing " +
                         std::to_string(halfSwing));
            std::vector<double> cosines(static_cast<size_t>(frames));
            for (int32_t j = 0; j < frames; ++j) {
                // every third an exact integer multiple, every fifth the ends of the swing, and
                // a negative zero, whose floor is a negative zero too
                const double exact = std::round(cosine(random) * 20.0) / halfSwing;
                cosines[static_cast<size_t>(j)] = j == 2       ? -0.0
                                                  : j % 3 == 0 ? exact
                                                  : j % 5 == 0 ? (j % 2 ? 1.0 : -1.0)
                                                               : cosine(random);
            }
            vibrato::LfoTaps actual{};
            taps(cosines.data(), halfSwing, frames, actual);
            for (int32_t j = 0; j < frames; ++j) {
                const double w = cosines[static_cast<size_t>(j)] * halfSwing;
                const auto index = static_cast<int32_t>(std::floor(w));
                ASSERT_EQ(actual.tapOffset[j], j + index - 3) << "frame " << j << ", w " << w;
                ASSERT_TRUE(testsignals::SameBits(actual.frac[j], w - index)) << "frame " << j;
            }
        }
    }
}

TEST(LfoTaps, PortableBuildMatchesReference) {
    ExpectTapsMatchReference(&vibrato::TapsFromCosinesPortable);
}

TEST(LfoTaps, AvxBuildMatchesReference) {
    if (!vibrato::AvxMixAvailable()) GTEST_SKIP() << "this machine has no AVX";
    ExpectTapsMatchReference(&vibrato::TapsFromCosinesAvx);
}

TEST(MixChannel, PortableBuildMatchesReference) {
    ExpectMatchesReference(&vibrato::MixChannelPortable);
}

TEST(MixChannel, AvxBuildMatchesReference) {
    if (!vibrato::AvxMixAvailable()) GTEST_SKIP() << "this machine has no AVX";
    ExpectMatchesReference(&vibrato::MixChannelAvx);
}

TEST(MixChannel, ChosenBuildMatchesReference) {
    ExpectMatchesReference(&vibrato::MixChannel);
}

using MixAllFunction = void (*)(const vibrato::ChannelRun&, const vibrato::LfoTaps&, int32_t,
                                double, double);

// Every channel of a run as MixChannel mixes it alone, each read and written where the run says,
// at lengths with and without a tail after the groups of four, from the table's first entry and
// from later ones (a part of a longer stretch's table, whose offsets count from its entry 0).
void ExpectEveryChannelMixedAlone(MixAllFunction mixAll) {
    std::mt19937 random(99);
    constexpr size_t kChannels = 8;
    std::vector<std::vector<float>> windows;
    for (size_t k = 0; k < kChannels; ++k) windows.push_back(AwkwardSamples(4000, random));
    std::uniform_int_distribution<int32_t> swing(-1700, 2);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    // Odd counts too: the kernels may take channels in pairs.
    for (size_t channels : {size_t{1}, size_t{3}, kChannels}) {
        for (int32_t frames : {1, 4, 7, 64, 253}) {
            for (int32_t from : {0, 3}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) +
                             " frames from entry " + std::to_string(from));
                // The run's own taps, and the same taps as entries from .. of a stretch's table.
                vibrato::LfoTaps taps{};
                vibrato::LfoTaps stretch{};
                for (int32_t j = 0; j < frames; ++j) {
                    taps.tapOffset[j] = j + swing(random) - 3;
                    taps.frac[j] = fraction(random);
                    stretch.tapOffset[from + j] = taps.tapOffset[j] + from;
                    stretch.frac[from + j] = taps.frac[j];
                }
                constexpr int32_t kCentre = 2000, kFirst = 5;
                std::vector<float*> windowStarts, outputs;
                std::vector<std::vector<float>> out(kChannels, std::vector<float>(300, 12345.0f));
                for (size_t k = 0; k < kChannels; ++k) {
                    windowStarts.push_back(windows[k].data());
                    outputs.push_back(out[k].data());
                }
                const vibrato::ChannelRun run{
                    windowStarts.data(), outputs.data(), channels, kCentre, kFirst, from};
                mixAll(run, stretch, frames, 0.3, 0.7);
                for (size_t k = 0; k < channels; ++k) {
                    std::vector<float> alone(static_cast<size_t>(frames));
                    vibrato::MixChannelPortable(windows[k].data() + kCentre, taps, frames, 0.3, 0.7,
                                                alone.data());
                    EXPECT_TRUE(
                        testsignals::SameBits(out[k].data() + kFirst, alone.data(), alone.size()))
                        << "channel " << k;
                    EXPECT_EQ(out[k][kFirst - 1], 12345.0f);
                    EXPECT_EQ(out[k][static_cast<size_t>(kFirst + frames)], 12345.0f);
                }
                // Channels beyond the run's are left alone.
                for (size_t k = channels; k < kChannels; ++k) EXPECT_EQ(out[k][kFirst], 12345.0f);
            }
        }
    }
}

TEST(MixChannels, EveryChannelAsMixChannelMixesItAlone) {
    ExpectEveryChannelMixedAlone(&vibrato::MixChannelsPortable);
    ExpectEveryChannelMixedAlone(&vibrato::MixChannels);
    if (vibrato::AvxMixAvailable()) ExpectEveryChannelMixedAlone(&vibrato::MixChannelsAvx);
}

}  // namespace
