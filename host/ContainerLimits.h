// SPDX-License-Identifier: ISC
// How much audio each container can count in its header. WAV, AIFF and their kin keep sizes in
// 32 bits; a file past that is not refused by libsndfile but written with a wrapped size, which
// readers then take for a few seconds of audio. The host therefore decides before it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The most bytes of audio a file of `format` (container and encoding) can hold, or nothing when
// its header counts far more than any file (W64, RF64, CAF, FLAC, Ogg, ...).
std::optional<uint64_t> MaxAudioBytes(int format);

// Bytes that `frames` frames of `channels` channels take in `format`'s encoding, rounded up;
// nothing for encodings whose size depends on the signal (FLAC, Vorbis, Opus, MPEG, ALAC).
std::optional<uint64_t> AudioBytes(int format, int channels, int64_t frames);

// True for encodings whose every frame takes the same whole number of bytes (PCM, floating point,
// A-law, u-law), where AudioBytes is exact.
bool ExactlySized(int format);

// The format to write `frames` frames in (frames < 0: not known in advance) when `format` was
// chosen: `format` itself when it holds them, RF64 for WAV that does not (RF64 is WAV with 64-bit
// sizes; libsndfile writes a WAV header after all when the file turns out to fit). Throws
// HostError, naming `path`, when another container cannot hold them.
int FormatThatHolds(int format, int channels, int64_t frames, const std::string& path);

// The most frames a file of `format` can take, or -1 when there is no limit the host knows: the
// writer stops there when the length was not known in advance.
int64_t MaxFrames(int format, int channels);

}  // namespace host
