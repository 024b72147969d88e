// SPDX-License-Identifier: ISC
// Floating-point samples to integer PCM, as the host writes them: rounded to the nearest step
// (libsndfile's own conversion rounds down, which adds half a step of DC and 6 dB of noise), full
// scale clipped, and, when asked, with TPDF dither: two uniform random values of one step each
// added before rounding, which turns the rounding error into a steady hiss instead of distortion
// that follows the signal. The result is scaled to 32 bits, so libsndfile's shift to the file's
// width is exact.
#pragma once

#include <cstdint>

namespace host {

// The bits of an integer PCM encoding (PCM_S8 ... PCM_32, ALAC) of libsndfile `format`, or 0 for
// floating point, lossy and companded encodings, which take floats.
int IntegerBitsOf(int format);

class IntegerSamples {
  public:
    IntegerSamples(int bits, bool dither);
    // Converts `count` samples.
    void Convert(const float* samples, int32_t* out, int64_t count);

  private:
    double Uniform();  // in [-0.5, 0.5)

    int bits_;
    double scale_;  // steps per full scale
    bool dither_;
    uint64_t state_ = 0x9E3779B97F4A7C15u;  // a fixed seed: the same input gives the same file
};

}  // namespace host
