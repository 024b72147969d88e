// SPDX-License-Identifier: ISC
#include "host/ChannelOrder.h"

#include <sndfile.h>

#include <algorithm>
#include <array>

namespace host {

namespace {

bool InVorbisOrder(int format) {
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
}

// Vorbis order from WAVEX order: the WAVEX channel for each Vorbis place, for 1 to 8 channels.
constexpr std::array<std::array<int, 8>, 9> kVorbisFromWave = {{
    {},
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 4, 5, 3},
    {0, 2, 1, 5, 6, 4, 3},
    {0, 2, 1, 6, 7, 4, 5, 3},
}};

}  // namespace

std::vector<int> OutputChannelSources(int inputFormat, int outputFormat, int channels) {
    if (InVorbisOrder(inputFormat) == InVorbisOrder(outputFormat) || channels < 3 ||
        channels >= static_cast<int>(kVorbisFromWave.size())) {
        return {};
    }
    const auto& vorbis = kVorbisFromWave[channels];
    std::vector<int> sources(channels);
    for (int place = 0; place < channels; ++place) {
        if (InVorbisOrder(outputFormat)) {
            sources[place] = vorbis[place];
        } else {
            // The Vorbis place that holds WAVEX channel `place`.
            sources[place] = static_cast<int>(
                std::find(vorbis.begin(), vorbis.begin() + channels, place) - vorbis.begin());
        }
    }
    if (std::is_sorted(sources.begin(), sources.end())) return {};
    return sources;
}

}  // namespace host
