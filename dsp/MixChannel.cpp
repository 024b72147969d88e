// SPDX-License-Identifier: ISC
#include "dsp/MixChannel.h"

#include "dsp/MixKernel.h"

namespace vibrato {

namespace {

struct GenericWidening {
    [[gnu::always_inline]] static inline void Widen(Float4 v, Double4& wide) {
        wide = __builtin_convertvector(v, Double4);
    }
};

// The frames after the last whole group of four, with the taps' entries from `from` on and
// their offsets counted from entry 0.
void MixTail(const float* centre, const LfoTaps& taps, int32_t from, int32_t first, int32_t frames,
             double dry, double wet, float* out) {
    const float* tapCentre = centre - from;
    for (int32_t j = first; j < frames; ++j) {
        out[j] =
            MixOne(tapCentre + taps.tapOffset[from + j], centre[j], taps.frac[from + j], dry, wet);
    }
}

[[gnu::noinline]] void MixAvxWithTail(const float* centre, const LfoTaps& taps, int32_t frames,
                                      double dry, double wet, float* out) {
    const int32_t done = MixChannelAvxGroups(centre, taps, frames, dry, wet, out);
    MixTail(centre, taps, 0, done, frames, dry, wet, out);
}

[[gnu::noinline]] void MixChannelsAvxWithTails(const ChannelRun& run, const LfoTaps& taps,
                                               int32_t frames, double dry, double wet) {
    const int32_t done = MixChannelsAvxGroups(run, taps, frames, dry, wet);
    for (size_t k = 0; k < run.channels; ++k) {
        MixTail(run.windows[k] + run.centre, taps, run.tapsFrom, done, frames, dry, wet,
                run.outputs[k] + run.first);
    }
}

// Chosen once, when the library is loaded, never on the audio path.
struct Kernels {
    void (*mix)(const float*, const LfoTaps&, int32_t, double, double, float*);
    void (*mixAll)(const ChannelRun&, const LfoTaps&, int32_t, double, double);
    void (*taps)(const double*, double, int32_t, LfoTaps&);
};

Kernels ChooseKernels() {
    if (AvxMixAvailable()) return {&MixChannelAvx, &MixChannelsAvx, &TapsFromCosinesAvx};
    return {&MixChannelPortable, &MixChannelsPortable, &TapsFromCosinesPortable};
}

const Kernels chosen = ChooseKernels();

}  // namespace

void MixChannel(const float* centre, const LfoTaps& taps, int32_t frames, double dry, double wet,
                float* out) {
    chosen.mix(centre, taps, frames, dry, wet, out);
}

void MixChannels(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                 double wet) {
    chosen.mixAll(run, taps, frames, dry, wet);
}

void MixChannelsPortable(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                         double wet) {
    for (size_t k = 0; k < run.channels; ++k) {
        const float* centre = run.windows[k] + run.centre;
        float* out = run.outputs[k] + run.first;
        const int32_t done =
            MixGroups<GenericWidening>(centre, centre - run.tapsFrom, taps.tapOffset + run.tapsFrom,
                                       taps.frac + run.tapsFrom, frames, dry, wet, out);
        MixTail(centre, taps, run.tapsFrom, done, frames, dry, wet, out);
    }
}

void MixChannelsAvx(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                    double wet) {
    if (frames % 4 == 0) {
        MixChannelsAvxGroups(run, taps, frames, dry, wet);
    } else {
        MixChannelsAvxWithTails(run, taps, frames, dry, wet);
    }
}

void TapsFromCosines(const double* cosines, double halfSwing, int32_t frames, LfoTaps& taps) {
    chosen.taps(cosines, halfSwing, frames, taps);
}

void TapsFromCosinesPortable(const double* cosines, double halfSwing, int32_t frames,
                             LfoTaps& taps) {
    TapsBody<GenericFlooring>(cosines, halfSwing, frames, taps);
}

void MixChannelPortable(const float* centre, const LfoTaps& taps, int32_t frames, double dry,
                        double wet, float* out) {
    const int32_t done = MixGroups<GenericWidening>(centre, centre, taps.tapOffset, taps.frac,
                                                    frames, dry, wet, out);
    MixTail(centre, taps, 0, done, frames, dry, wet, out);
}

void MixChannelAvx(const float* centre, const LfoTaps& taps, int32_t frames, double dry, double wet,
                   float* out) {
    // Either way a tail call: without a tail (the host's usual blocks) nothing is kept for after
    // the groups, which a short block would pay on every call.
    if (frames % 4 == 0) {
        MixChannelAvxGroups(centre, taps, frames, dry, wet, out);
    } else {
        MixAvxWithTail(centre, taps, frames, dry, wet, out);
    }
}

void TapsFromCosinesAvx(const double* cosines, double halfSwing, int32_t frames, LfoTaps& taps) {
    TapsFromCosinesAvxBuild(cosines, halfSwing, frames, taps);
}

bool AvxMixAvailable() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

}  // namespace vibrato
