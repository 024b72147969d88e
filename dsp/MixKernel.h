// SPDX-License-Identifier: ISC
// The bodies of the vector kernels of MixChannel.h, for the sources that build them: the portable
// build (MixChannel.cpp) and the AVX build (MixChannelAvx.cpp, compiled for AVX as a whole).
//
// Everything here has internal linkage, so each source keeps its own copy, compiled for its own
// instruction set: a shared inline copy could be the AVX one at run time on a machine without
// AVX. For the same reason the AVX source uses no inline function from elsewhere (MixOne
// included): the scalar tails run in MixChannel.cpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "dsp/MixChannel.h"

namespace vibrato {

// The AVX build's halves (MixChannelAvx.cpp): MixChannel's and MixChannels' frames in whole
// groups of four, and TapsFromCosines whole. Return the frames done, a multiple of four.
int32_t MixChannelAvxGroups(const float* centre, const LfoTaps& taps, int32_t frames, double dry,
                            double wet, float* out);
int32_t MixChannelsAvxGroups(const ChannelRun& run, const LfoTaps& taps, int32_t frames, double dry,
                             double wet);
void TapsFromCosinesAvxBuild(const double* cosines, double halfSwing, int32_t frames,
                             LfoTaps& taps);

namespace {

typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef int32_t Int4 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// MixOne for the four frames of one group. Lane by lane the same operations in the same order,
// so the samples come out bit for bit as MixOne's. Nothing here may be fused into a multiply-add
// (the build forbids contraction, and no variant is built for FMA). `Widening::Widen(v, wide)`
// sets `wide` to the four floats of `v` as doubles, exactly (an output parameter: a 32-byte
// vector returned by value has another ABI with AVX than without).
// The taps of the group's frame i are at tapCentre + offset[i] .. + 3, its fraction frac[i]; its
// centre tap is centre[i].
template <typename Widening>
[[gnu::always_inline]] inline void MixGroup(const float* centre, const float* tapCentre,
                                            const int32_t* offset, const Double4& frac,
                                            const Double4& dry, const Double4& wet, float* out) {
    // Each frame's four taps are adjacent: load them as one row, then transpose the four rows
    // into one vector per tap.
    const Float4 a = Load4(tapCentre + offset[0]);
    const Float4 b = Load4(tapCentre + offset[1]);
    const Float4 c = Load4(tapCentre + offset[2]);
    const Float4 d = Load4(tapCentre + offset[3]);
    const Float4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    Double4 y0, y1, y2, y3;
    Widening::Widen(__builtin_shufflevector(ab01, cd01, 0, 1, 4, 5), y0);
    Widening::Widen(__builtin_shufflevector(ab01, cd01, 2, 3, 6, 7), y1);
    Widening::Widen(__builtin_shufflevector(ab23, cd23, 0, 1, 4, 5), y2);
    Widening::Widen(__builtin_shufflevector(ab23, cd23, 2, 3, 6, 7), y3);

    const Double4 c1 = 0.5 * (y2 - y0);
    const Double4 c2 = (2.0 * y2 + y0) - 0.5 * (5.0 * y1 + y3);
    const Double4 c3 = 0.5 * (y3 + (3.0 * (y1 - y2) - y0));
    const Float4 r = __builtin_convertvector(((c3 * frac + c2) * frac + c1) * frac + y1, Float4);
    Double4 x, wideR;
    Widening::Widen(Load4(centre), x);
    Widening::Widen(r, wideR);
    const Double4 mixed = dry * x + wet * wideR;
    const Float4 result = __builtin_convertvector(mixed, Float4);
    std::memcpy(out, &result, sizeof result);
}

// MixGroup over the frames up to the last whole group of four; returns the frames done. The taps
// of frame j are at tapCentre + tapOffset[j] .. + 3, its fraction frac[j]; its centre tap is
// centre[j].
template <typename Widening>
[[gnu::always_inline]] inline int32_t MixGroups(const float* centre, const float* tapCentre,
                                                const int32_t* tapOffset, const double* fracs,
                                                int32_t frames, double dry, double wet,
                                                float* out) {
    const Double4 dryLanes = {dry, dry, dry, dry};
    const Double4 wetLanes = {wet, wet, wet, wet};
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        Double4 frac;
        std::memcpy(&frac, fracs + j, sizeof frac);
        MixGroup<Widening>(centre + j, tapCentre, tapOffset + j, frac, dryLanes, wetLanes, out + j);
    }
    return j;
}

// MixGroups for two channels that share the taps, group by group: the taps' entries are read once
// for both. Channel k's centre tap of frame j is centre[k][j], its taps lie `tapsFrom` below it
// (as in MixGroups, tapCentre = centre - tapsFrom), and its output goes to out[k].
template <typename Widening>
[[gnu::always_inline]] inline int32_t MixGroupsOfTwo(const float* const (&centre)[2],
                                                     int32_t tapsFrom, const int32_t* tapOffset,
                                                     const double* fracs, int32_t frames,
                                                     double dry, double wet,
                                                     float* const (&out)[2]) {
    const Double4 dryLanes = {dry, dry, dry, dry};
    const Double4 wetLanes = {wet, wet, wet, wet};
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        // In registers for both channels: the first channel's stores could change the table, for
        // all the compiler knows.
        const int32_t offset[4] = {tapOffset[j], tapOffset[j + 1], tapOffset[j + 2],
                                   tapOffset[j + 3]};
        Double4 frac;
        std::memcpy(&frac, fracs + j, sizeof frac);
        MixGroup<Widening>(centre[0] + j, centre[0] - tapsFrom, offset, frac, dryLanes, wetLanes,
                           out[0] + j);
        MixGroup<Widening>(centre[1] + j, centre[1] - tapsFrom, offset, frac, dryLanes, wetLanes,
                           out[1] + j);
    }
    return j;
}

// floor(w) as an int, for |w| far below 2^31: truncation, one less where that rounded up.
[[gnu::always_inline]] inline int32_t FloorToInt(double w) {
    const auto truncated = static_cast<int32_t>(w);
    return truncated - (w < static_cast<double>(truncated) ? 1 : 0);
}

// floor(w) of four lanes, |w| far below 2^31, as doubles and as ints, with the instructions every
// x86-64 has: truncation, one less where that rounded up.
struct GenericFlooring {
    [[gnu::always_inline]] static inline void Floor(const Double4& w, Double4& floored,
                                                    Int4& index) {
        const Int4 truncated = __builtin_convertvector(w, Int4);
        // -1 in the lanes where truncation rounded up
        const Int4 roundedUp =
            __builtin_convertvector(w < __builtin_convertvector(truncated, Double4), Int4);
        index = truncated + roundedUp;
        floored = __builtin_convertvector(index, Double4);
    }
};

// TapsFromCosines four frames at a time; lane by lane the value of FloorToInt and the
// subtraction that follows it. `Flooring::Floor(w, floored, index)` gives floor(w) as doubles and
// as ints.
template <typename Flooring>
[[gnu::always_inline]] inline void TapsBody(const double* cosines, double halfSwing, int32_t frames,
                                            LfoTaps& taps) {
    const Int4 lanes = {0, 1, 2, 3};
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        Double4 cosine;
        std::memcpy(&cosine, cosines + j, sizeof cosine);
        const Double4 w = cosine * halfSwing;
        Double4 floored;
        Int4 index;
        Flooring::Floor(w, floored, index);
        const Double4 frac = w - floored;
        const Int4 offset = index + (lanes + (j - 3));
        std::memcpy(taps.frac + j, &frac, sizeof frac);
        std::memcpy(taps.tapOffset + j, &offset, sizeof offset);
    }
    for (; j < frames; ++j) {
        const double w = cosines[j] * halfSwing;
        const int32_t index = FloorToInt(w);
        taps.frac[j] = w - index;
        taps.tapOffset[j] = j + index - 3;
    }
}

}  // namespace

}  // namespace vibrato
