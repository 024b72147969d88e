// SPDX-License-Identifier: ISC
// Integer outputs are the float output rounded to the nearest step, and with --dither carry TPDF
// noise of the size it should have: each integer file is compared, sample by sample, with the
// float file of the same run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/host/AudioFixtures.h"
#include "tests/host/HostRun.h"

namespace hosttest {
namespace {

// All samples as 32-bit integers, as libsndfile scales every integer encoding.
std::vector<int32_t> ReadIntegers(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return {};
    std::vector<int32_t> samples(static_cast<size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_int(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    return samples;
}

class IntegerOutputTest : public HostTest {};

TEST_F(IntegerOutputTest, SamplesAreRoundedToTheNearestStepOrDitheredAsAsked) {
    WriteAudio(Path("in.wav"), Tones(2, 44100, 44100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(Run({"process", "-q", Path("in.wav"), Path("float.wav")}).exitCode, 0);
    const Audio reference = ReadAudio(Path("float.wav"));
    ASSERT_GT(reference.frames(), 44100);

    const struct {
        const char* output;
        const char* encoding;
        int bits;
    } rows[] = {{"out.wav", "u8", 8},  {"out.wav", "16", 16},  {"out.wav", "24", 24},
                {"out.wav", "32", 32}, {"out.flac", "16", 16}, {"out.flac", "24", 24},
                {"out.aiff", "s8", 8}, {"out.caf", "16", 16}};
    for (const auto& row : rows) {
        for (const bool dither : {false, true}) {
            SCOPED_TRACE(std::string(row.output) + " " + row.encoding +
                         (dither ? " dithered" : ""));
            std::vector<std::string> args = {"process",        "-q",         Path("in.wav"),
                                             Path(row.output), "--encoding", row.encoding};
            if (dither) args.push_back("--dither");
            const HostResult result = Run(args);
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const std::vector<int32_t> written = ReadIntegers(Path(row.output));
            ASSERT_EQ(written.size(), reference.samples.size());

            // The error of each sample in steps of the encoding.
            const double steps = std::ldexp(1.0, row.bits - 1);
            const double shift = std::ldexp(1.0, 32 - row.bits);
            double sum = 0, squares = 0, largest = 0;
            int64_t notNearest = 0;
            for (size_t i = 0; i < written.size(); ++i) {
                const double exact =
                    std::clamp<double>(reference.samples[i] * steps, -steps, steps - 1);
                const double error = written[i] / shift - exact;
                sum += error;
                squares += error * error;
                largest = std::max(largest, std::abs(error));
                notNearest += written[i] / shift != std::nearbyint(exact);
            }
            const double n = static_cast<double>(written.size());
            const double mean = sum / n, rms = std::sqrt(squares / n);
            if (!dither) {
                EXPECT_EQ(notNearest, 0);
                EXPECT_LE(largest, 0.5);
                if (row.bits <= 24) {
                    // Uniform rounding error over one step: an rms of 1/sqrt(12), no offset.
                    EXPECT_NEAR(rms, 0.289, 0.02);
                    EXPECT_NEAR(mean, 0.0, 0.01);
                }
            } else if (row.bits <= 24) {
                // Rounding and two uniform values: an rms of 1/2 step, within 1.5 steps.
                EXPECT_NEAR(rms, 0.5, 0.03);
                EXPECT_NEAR(mean, 0.0, 0.02);
                EXPECT_LT(largest, 1.5);
            }
        }
    }
}

}  // namespace
}  // namespace hosttest
