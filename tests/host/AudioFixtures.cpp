// SPDX-License-Identifier: ISC
#include "tests/host/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hosttest {

Audio Tones(int channels, int sampleRate, int64_t frames) {
    Audio audio{channels, sampleRate, std::vector<float>(frames * channels)};
    uint32_t noise = 12345;
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * f / sampleRate);
            const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.05;
            audio.samples[f * channels + c] = static_cast<float>(0.45 * tone + hiss);
        }
    }
    return audio;
}

void WriteAudio(const std::filesystem::path& path, const Audio& audio, int format) {
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.sampleRate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(file, audio.samples.data(), audio.frames()), audio.frames());
    sf_close(file);
}

Audio ReadAudio(const std::filesystem::path& path, SF_INFO* info) {
    SF_INFO local{};
    SF_INFO& format = info ? *info : local;
    format = SF_INFO{};
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &format);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (file == nullptr) return audio;
    audio.channels = format.channels;
    audio.sampleRate = format.samplerate;
    audio.samples.resize(format.frames * format.channels);
    EXPECT_EQ(sf_readf_float(file, audio.samples.data(), format.frames), format.frames);
    sf_close(file);
    return audio;
}

int64_t LastSoundingFrame(const Audio& audio) {
    for (int64_t i = static_cast<int64_t>(audio.samples.size()) - 1; i >= 0; --i) {
        if (audio.samples[i] != 0.0f) return i / audio.channels;
    }
    return -1;
}

void ExpectPrefixOf(const Audio& actual, const Audio& reference, double tolerance) {
    ASSERT_EQ(actual.channels, reference.channels);
    ASSERT_LE(actual.samples.size(), reference.samples.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < actual.samples.size(); ++i) {
        if (std::fabs(actual.samples[i] - reference.samples[i]) > tolerance && ++mismatches <= 3) {
            ADD_FAILURE() << "frame " << i / actual.channels << " channel " << i % actual.channels
                          << ": " << actual.samples[i] << " instead of " << reference.samples[i];
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace hosttest
