// SPDX-License-Identifier: ISC
#include "host/IntegerSamples.h"

#include <sndfile.h>

#include <cmath>

namespace host {

int IntegerBitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 8;
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_ALAC_16:
            return 16;
        case SF_FORMAT_ALAC_20:
            return 20;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_ALAC_24:
            return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32:
            return 32;
        default:
            return 0;
    }
}

IntegerSamples::IntegerSamples(int bits, bool dither)
    : bits_(bits), scale_(std::ldexp(1.0, bits - 1)), dither_(dither) {}

double IntegerSamples::Uniform() {
    // xorshift64*: cheap, and plenty for noise below one step.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const uint64_t bits = (state_ * 0x2545F4914F6CDD1Du) >> 11;
    return static_cast<double>(bits) * 0x1.0p-53 - 0.5;
}

void IntegerSamples::Convert(const float* samples, int32_t* out, int64_t count) {
    const double top = scale_ - 1, bottom = -scale_;
    const int shift = 32 - bits_;
    for (int64_t i = 0; i < count; ++i) {
        double step = samples[i] * scale_;
        if (dither_) step += Uniform() + Uniform();
        step = std::isnan(step) ? 0 : std::nearbyint(step);
        if (step > top) step = top;
        if (step < bottom) step = bottom;
        // Not `<< shift` on a negative value, which is what the shift of 32-bit writes would be.
        out[i] = static_cast<int32_t>(static_cast<int64_t>(step) * (int64_t{1} << shift));
    }
}

}  // namespace host
