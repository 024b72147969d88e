// SPDX-License-Identifier: ISC
// The correctly rounded cosine of any double, computed in integer arithmetic only, so that every
// platform and compiler gives the same bits whatever its C library's cos or its floating-point
// unit does. It is the slow and sure path behind the LFO's vector kernel: the kernel decides
// nearly every lane itself and hands the rest here.
//
// The argument is reduced by 2/pi (2304 bits of it) and the cosine or sine of the remainder summed
// as a Taylor series, all in fixed point with a rigorous bound on the error (see
// CorrectCosine.cpp). Where the bound cannot decide the rounding, the evaluation is repeated with
// more words (Ziv's strategy): 128, then 256, then 768 bits. The exact cosine of a double other
// than 0 is transcendental, never a midpoint between two doubles, so some precision always decides.
#pragma once

#include <cstdint>

namespace vibrato {

// cos(x) rounded to the nearest double; NaN for an infinite or NaN x. Allocates nothing, takes no
// lock, touches no global state: safe on the audio thread.
double CorrectlyRoundedCos(double x);

// The same, and `words` is the precision, in 32-bit words, that decided it: 4 for nearly every
// argument, more for the hard ones (and 0 for the trivial ones). For tests.
double CorrectlyRoundedCos(double x, int& words);

// The fixed-point constants, for tests: word i holds bits 32i+1 .. 32i+32 after the binary point.
inline constexpr int kTwoOverPiWords = 72;
inline constexpr int kHalfPiFractionWords = 26;
uint32_t TwoOverPiWord(int i);       // of 2/pi
uint32_t HalfPiFractionWord(int i);  // of pi/2 - 1

}  // namespace vibrato
