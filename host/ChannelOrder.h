// SPDX-License-Identifier: ISC
// The order of the channels in a file's frames. Ogg Vorbis and Ogg Opus put them in Vorbis order
// (3: L C R; 5.1: FL C FR SL SR LFE; 7.1: FL C FR SL SR RL RR LFE), and Opus low-passes the channel
// in the LFE place; every other container here (WAV and WAVEX, FLAC, AIFF, CAF, ...) in the order
// of WAVEX (3: L R C; 5.1: FL FR C LFE SL SR; 7.1: FL FR C LFE BL BR SL SR). libsndfile hands the
// frames on as they are stored, so the host moves the channels when the two orders differ.
#pragma once

#include <vector>

namespace host {

// For each channel of an output frame, the channel of the input frame it takes; empty when the
// order is the same. `inputFormat` and `outputFormat` are libsndfile formats.
std::vector<int> OutputChannelSources(int inputFormat, int outputFormat, int channels);

}  // namespace host
