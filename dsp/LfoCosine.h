// SPDX-License-Identifier: ISC
// The LFO's cosines, each the correctly rounded cosine of its phase, four frames at a time, the
// same bits on every platform.
//
// The phases of a run of frames are phase, phase + increment, ... summed one addition per frame
// in double, as the processor defines them. A vector kernel evaluates cos of each phase with a
// proven bound on its error (2^-65.6, absolute; see LfoCosine.cpp), and keeps the lanes where that
// bound decides the rounding: there the result is the correctly rounded cosine. Lanes it cannot
// decide (about three in a thousand), phases outside the proven range, tails of fewer than four
// frames and the few frames where a run crosses a binade's end go to CorrectlyRoundedCos
// (dsp/CorrectCosine.h), which is exact for every double. The C library's cos is not used: glibc's
// misses the correct rounding about once in 700 phases, and mingw-w64's more often.
#pragma once

#include <cstdint>

namespace vibrato {

// Largest run handled at once, and the phases for which the vector kernel is proven: every
// phase of the run lies in [0, kCosineKernelLimit) and the run spans at most kCosineKernelSpan
// radians. A stream at 10 Hz stays below the limit for about 12 days.
inline constexpr int32_t kCosineRunFrames = 256;
inline constexpr double kCosineKernelLimit = 0x1p26;
inline constexpr double kCosineKernelSpan = 4.0;

// What a run through the vector kernel leaves for the stream's next run: a run that starts where
// it ended, with the same increment, takes its steps and its reduction of the phase instead of
// working them out again (what a host's short blocks, each a run of its own, pay most often).
// Zero for a fresh stream. It holds only what follows from the phase it names, so a stale or copied
// one does no harm: a run that does not continue it simply works everything out.
struct CosineCarry {
    double nextPhase;  // the phase after the run
    double increment;
    double step;       // the run's uniform step (see LfoCosine.cpp)
    double binadeEnd;  // the steps hold below this phase
    double bh;         // nextPhase - M * 2pi as bh + bl
    double bl;
};

// cosines[j] = CorrectlyRoundedCos(phase_j) for j < frames (0 <= frames <= kCosineRunFrames), where
// phase_0 = phase and phase_{j+1} = phase_j + increment; returns phase_frames. `carry` is the
// stream's, updated for its next run.
double LfoCosines(double phase, double increment, int32_t frames, double* cosines,
                  CosineCarry& carry);
// The same for a run on its own.
double LfoCosines(double phase, double increment, int32_t frames, double* cosines);

// Whether the phases of a run, phase_0 = phase and phase_{j+1} = phase_j + increment summed in
// double, are phase + j * step exactly for every j <= frames (0 <= frames <= kCosineRunFrames),
// and that step: true for the runs that the vector kernel takes whole (all in one binade, see
// LfoCosine.cpp), false for the others (a stream's first run, one across a binade's end).
bool UniformPhases(double phase, double increment, int32_t frames, double& step);

// Whether LfoCosines uses the vector kernel. When the library is loaded it compares the kernel
// with CorrectlyRoundedCos over a sample of phases; where they differ (floating-point arithmetic
// that does not round every operation to double, which the kernel's proof needs), every cosine
// comes from CorrectlyRoundedCos, which is slower but gives the same bits.
bool FastCosinesInUse();

// A run of cosines as LfoCosines computes it, adding to `scalarCalls` the frames that went to
// CorrectlyRoundedCos.
using LfoCosinesFunction = double (*)(double phase, double increment, int32_t frames,
                                      double* cosines, CosineCarry& carry, int64_t& scalarCalls);

// The check at load, for tests: whether `kernel` gives CorrectlyRoundedCos's bits over a sample of
// 1024 phases spread over the kernel's range.
bool AgreesWithExactCosines(LfoCosinesFunction kernel);

// The kernel's builds that LfoCosines chooses from, for tests: each adds to `scalarCalls` the
// frames that went to CorrectlyRoundedCos, and where FastCosinesInUse() each returns the same as
// LfoCosines.
double LfoCosinesPortable(double phase, double increment, int32_t frames, double* cosines,
                          CosineCarry& carry, int64_t& scalarCalls);
bool Avx2CosineAvailable();
double LfoCosinesAvx2(double phase, double increment, int32_t frames, double* cosines,
                      CosineCarry& carry, int64_t& scalarCalls);

// One entry of the kernel's table, for tests: cos and sin of k * pi / 256, the cosine as
// cosHigh + cosLow and the sine as sinHigh (26 significant bits) + sinLow.
struct CosineTableEntry {
    double cosHigh;
    double cosLow;
    double sinHigh;
    double sinLow;
};
inline constexpr int kCosineTableSize = 512;
const CosineTableEntry& CosineTableAt(int k);

}  // namespace vibrato
