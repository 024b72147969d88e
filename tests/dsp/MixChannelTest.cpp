// Both builds of the channel pass (portable vector code and AVX) against the reference's
// arithmetic, bit for bit, on awkward samples (denormals, signed zeros, large values) and on
// run lengths that leave every possible tail after the four-frame groups.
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

}  // namespace
