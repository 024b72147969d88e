// SPDX-License-Identifier: ISC
// The LFO's tap positions for a run of frames, as TapsFromCosines (MixChannel.h) fills them and
// the mix reads them.
#pragma once

#include <cstdint>

namespace vibrato {

// Frames whose LFO taps are computed ahead of the channel pass: small tables (3 KiB) that stay in
// the first-level cache while every channel reads them.
inline constexpr int32_t kRunFrames = 256;

// Per frame j of a run: the four taps are centre[tapOffset[j]] .. centre[tapOffset[j] + 3], with
// tapOffset[j] = j + floor(w) - 3, and the read point lies `frac` = w - floor(w) (0 <= frac < 1)
// past the second of them.
struct LfoTaps {
    int32_t tapOffset[kRunFrames];
    double frac[kRunFrames];
};

}  // namespace vibrato
