// SPDX-License-Identifier: ISC
// The AVX build of the mix and tap kernels. This source alone is compiled for AVX (the build
// adds the flag on x86), and it is called only where the machine has AVX (AvxMixAvailable).
#include "dsp/MixKernel.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace vibrato {

namespace {

struct AvxWidening {
    [[gnu::always_inline]] static inline void Widen(Float4 v, Double4& wide) {
#if defined(__AVX__)
        // One instruction: the compiler's generic conversion takes two halves and a merge, and
        // the mix converts five times per four frames.
        wide = _mm256_cvtps_pd(v);
#else
        wide = __builtin_convertvector(v, Double4);
#endif
    }
};

#if defined(__AVX__)
// Rounding down in one instruction; the floor is a whole number, so its truncation is exact.
// Adding zero turns a floor of -0 into +0, the double of the int 0 that the scalar path
// subtracts, so that w - floor(w) keeps the sign of zero it has there.
struct AvxFlooring {
    [[gnu::always_inline]] static inline void Floor(const Double4& w, Double4& floored,
                                                    Int4& index) {
        floored = _mm256_floor_pd(w) + 0.0;
        index = reinterpret_cast<Int4>(_mm256_cvttpd_epi32(floored));
    }
};
#else
using AvxFlooring = GenericFlooring;
#endif

}  // namespace

int32_t MixChannelAvxGroups(const float* centre, const LfoTaps& taps, int32_t frames, double dry,
                            double wet, float* out) {
    return MixGroups<AvxWidening>(centre, centre, taps.tapOffset, taps.frac, frames, dry, wet, out);
}

int32_t MixChannelsAvxGroups(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                             double wet) {
    const int32_t* const tapOffset = taps.tapOffset + run.tapsFrom;
    const double* const frac = taps.frac + run.tapsFrom;
    int32_t done = 0;
    size_t k = 0;
    // Channels in pairs, which read each group's taps once.
    for (; k + 2 <= run.channels; k += 2) {
        const float* const centre[2] = {run.windows[k] + run.centre,
                                        run.windows[k + 1] + run.centre};
        float* const out[2] = {run.outputs[k] + run.first, run.outputs[k + 1] + run.first};
        done = MixGroupsOfTwo<AvxWidening>(centre, run.tapsFrom, tapOffset, frac, frames, dry, wet,
                                           out);
    }
    if (k < run.channels) {
        const float* centre = run.windows[k] + run.centre;
        done = MixGroups<AvxWidening>(centre, centre - run.tapsFrom, tapOffset, frac, frames, dry,
                                      wet, run.outputs[k] + run.first);
    }
    return done;
}

void TapsFromCosinesAvxBuild(const double* cosines, double halfSwing, int32_t frames,
                             LfoTaps& taps) {
    TapsBody<AvxFlooring>(cosines, halfSwing, frames, taps);
}

}  // namespace vibrato
