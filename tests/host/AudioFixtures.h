// SPDX-License-Identifier: ISC
// Generated test signals and audio files written and read back through libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace hosttest {

struct Audio {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;  // interleaved
    int64_t frames() const {
        return channels ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
};

// A different tone on every channel (and a little deterministic noise), at half full scale so
// that nothing clips.
Audio Tones(int channels, int sampleRate, int64_t frames);

// Writes `audio` in `format` (SF_FORMAT_WAV | SF_FORMAT_FLOAT, ...).
void WriteAudio(const std::filesystem::path& path, const Audio& audio, int format);

// Reads a whole file as floats; `info` receives its format when given.
Audio ReadAudio(const std::filesystem::path& path, SF_INFO* info = nullptr);

// The last frame of `audio` that is not silent, or -1.
int64_t LastSoundingFrame(const Audio& audio);

// Expects `actual` to be the first frames of `reference`, each sample within `tolerance`.
void ExpectPrefixOf(const Audio& actual, const Audio& reference, double tolerance);

}  // namespace hosttest
