// SPDX-License-Identifier: ISC
// The correctly rounded cosine of any double, computed in integer arithmetic only, so that every
// platform and compiler gives the same bits whatever its C library's cos or its floating-point
// unit does. It is the slow and sure path behind the LFO's vector kernel: the kernel decides
// nearly every lane itself and hands the rest here.
//
// The argument is reduced by 2/pi (2304 bits of it) and the cosine or sine of the remainder summed
// as a Taylor series, all in fixed point with a rigorous bound on the error (see
// CorrectCosine.cpp). Where the bound cannot decide the rounding, the evaluation is repeated with
// more words (Ziv's strategy): to 2^-86 first, then 2^-246, then 2^-758. The exact cosine of a
// double other than 0 is transcendental, never a midpoint between two doubles, so some precision
// decides.
//
// Proven: each evaluation's bound, so a result that an evaluation decides is the correctly rounded
// one. Not proven here: that the last one always decides, which needs every double's cosine to lie
// farther than 2^-758 from a midpoint. The smallest cosine of a double is about 2^-61 (at
// 6381956970095103 * 2^797) and the published searches for the hardest cases found none closer
// than about 2^-108 of a last place; were one closer, the result would be the nearest double to
// the 2^-758 approximation. Measured: equal to GNU MPFR's correctly rounded cos over a million
// arguments of every size and the published hard cases (tests/dsp/CorrectCosineTest.cpp).
#pragma once

#include <cstdint>

namespace vibrato {

// cos(x) rounded to the nearest double; NaN for an infinite or NaN x. Allocates nothing, takes no
// lock, touches no global state: safe on the audio thread.
double CorrectlyRoundedCos(double x);

// The same, and `words` is the precision, in 32-bit words, that decided it: 3 for nearly every
// argument, 8 or 24 for the hard ones (and 0 for the trivial ones). For tests.
double CorrectlyRoundedCos(double x, int& words);

// The fixed-point constants, for tests: word i holds bits 32i+1 .. 32i+32 after the binary point.
inline constexpr int kTwoOverPiWords = 72;
inline constexpr int kHalfPiFractionWords = 26;
uint32_t TwoOverPiWord(int i);       // of 2/pi
uint32_t HalfPiFractionWord(int i);  // of pi/2 - 1

}  // namespace vibrato
