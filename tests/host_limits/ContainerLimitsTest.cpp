// SPDX-License-Identifier: ISC
// Which container can hold how much audio: the decision the host takes before it writes a file,
// for sizes no test could write.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "host/ContainerLimits.h"
#include "host/Errors.h"

namespace {

using host::FormatThatHolds;

constexpr uint64_t kLimit = 0xFFFFFFFFull - (1 << 20);

TEST(ContainerLimits, BytesOfEachEncoding) {
    const struct {
        int format;
        int channels;
        int64_t frames;
        std::optional<uint64_t> bytes;
    } cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1000, 4000},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, 3, 54},
        {SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 1, 7, 56},
        {SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 3, 2},  // 1.5 bytes, rounded up
        {SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 160, 35},  // 33 bytes, counted up a little
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 1000, std::nullopt},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 1000, std::nullopt},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8, INT64_MAX, UINT64_MAX},  // saturates
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, -1, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(host::AudioBytes(row.format, row.channels, row.frames), row.bytes);
    }
}

TEST(ContainerLimits, TheFormatThatHoldsTheOutput) {
    const int64_t stereo16AtLimit = kLimit / 4;  // frames that fill exactly the room
    const struct {
        const char* name;
        int format;
        int64_t frames;
        int expected;  // 0: refused
    } cases[] = {
        {"WAV that fits", SF_FORMAT_WAV | SF_FORMAT_PCM_16, stereo16AtLimit,
         SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"WAV one frame over", SF_FORMAT_WAV | SF_FORMAT_PCM_16, stereo16AtLimit + 1,
         SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        {"WAVEX over", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, stereo16AtLimit,
         SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"AIFF that fits", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, stereo16AtLimit,
         SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"AIFF over", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, stereo16AtLimit + 1, 0},
        {"AU over", SF_FORMAT_AU | SF_FORMAT_PCM_16, stereo16AtLimit + 1, 0},
        {"W64 has no such limit", SF_FORMAT_W64 | SF_FORMAT_PCM_16, int64_t{1} << 40,
         SF_FORMAT_W64 | SF_FORMAT_PCM_16},
        {"CAF has no such limit", SF_FORMAT_CAF | SF_FORMAT_PCM_16, int64_t{1} << 40,
         SF_FORMAT_CAF | SF_FORMAT_PCM_16},
        {"length not known", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, -1,
         SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.expected != 0) {
            EXPECT_EQ(FormatThatHolds(row.format, 2, row.frames, "out"), row.expected);
        } else {
            EXPECT_THROW(FormatThatHolds(row.format, 2, row.frames, "out"), host::HostError);
        }
    }
}

// Where the length is not known in advance, the writer stops at the last frame that fits.
TEST(ContainerLimits, TheMostFramesAWriterMayWrite) {
    EXPECT_EQ(host::MaxFrames(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2),
              static_cast<int64_t>(kLimit / 4));
    EXPECT_EQ(host::MaxFrames(SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 3),
              static_cast<int64_t>(kLimit / 9));
    EXPECT_EQ(host::MaxFrames(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2), -1);
    EXPECT_EQ(host::MaxFrames(SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2), -1);
}

}  // namespace
