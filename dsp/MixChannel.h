// SPDX-License-Identifier: ISC
// The vector kernels of the processor. The LFO half: one cosine per frame (computed by the caller,
// shared by every channel) turned into tap positions, LfoTaps. The per-channel half: for a run of
// frames whose taps are known, the 4-point cubic read of the history and the mix with the centre
// tap, once per channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/LfoTaps.h"

namespace vibrato {

// Fills `taps` for frames j < frames (frames <= kRunFrames) from their LFO values cosines[j]:
// with w = cosines[j] * halfSwing, tapOffset[j] = j + floor(w) - 3 and frac[j] = w - floor(w), for
// |w| far below 2^31; with the instruction set best for this machine.
void TapsFromCosines(const double* cosines, double halfSwing, int32_t frames, LfoTaps& taps);

// One sample: the third-order Hermite (Catmull-Rom) between y[1] and y[2] at `frac` in double
// precision, rounded to float, then dry * x + wet * that in double precision, rounded to float.
inline float MixOne(const float* y, float x, double frac, double dry, double wet) {
    const double y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];
    const double c1 = 0.5 * (y2 - y0);
    const double c2 = (2.0 * y2 + y0) - 0.5 * (5.0 * y1 + y3);
    const double c3 = 0.5 * (y3 + (3.0 * (y1 - y2) - y0));
    const auto r = static_cast<float>(((c3 * frac + c2) * frac + c1) * frac + y1);
    return static_cast<float>(dry * static_cast<double>(x) + wet * static_cast<double>(r));
}

// out[j] = MixOne(centre + tapOffset[j], centre[j], frac[j], dry, wet) for j < frames
// (frames <= kRunFrames), bit for bit, with the instruction set best for this machine.
void MixChannel(const float* centre, const LfoTaps& taps, int32_t frames, double dry, double wet,
                float* out);

// Where a run of frames lies in each channel: channel k's centre tap for the run's first frame is
// windows[k] + centre, and its output goes to outputs[k] + first. The run's frame j takes the
// taps' entry tapsFrom + j, so that a run can use part of a table filled for a longer stretch
// (whose tap offsets count from the stretch's first frame).
struct ChannelRun {
    float* const* windows;
    float* const* outputs;
    size_t channels;
    int32_t centre;
    int32_t first;
    int32_t tapsFrom;
};

// MixChannel over the run for each of its channels, in one call: a short block then pays the
// call, the choice of kernel and the kernel's set-up once, not once per channel. Entries
// tapsFrom .. tapsFrom + frames of `taps` serve (tapsFrom + frames <= kRunFrames).
void MixChannels(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                 double wet);

// The variants that MixChannel, MixChannels and TapsFromCosines choose from, for tests: portable
// vector code, and the same code built for AVX where the machine has it (AvxMixAvailable).
void MixChannelsPortable(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                         double wet);
void MixChannelsAvx(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                    double wet);
void MixChannelPortable(const float* centre, const LfoTaps& taps, int32_t frames, double dry,
                        double wet, float* out);
void TapsFromCosinesPortable(const double* cosines, double halfSwing, int32_t frames,
                             LfoTaps& taps);
bool AvxMixAvailable();
void MixChannelAvx(const float* centre, const LfoTaps& taps, int32_t frames, double dry, double wet,
                   float* out);
void TapsFromCosinesAvx(const double* cosines, double halfSwing, int32_t frames, LfoTaps& taps);

}  // namespace vibrato
