// SPDX-License-Identifier: ISC
// How far a control's move stands out of the output's steady state, as a listener hears a click:
// the largest fourth difference of the output in the half second after the move, over the
// largest in a half second of steady state before the move and in one long after it (the larger
// of the two), in dB. A step in the output or in its slope stands out by tens of dB; a smooth
// move by a few.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace click_measure {

inline double PeakFourthDifference(const std::vector<float>& y, size_t first, size_t last) {
    double peak = 0.0;
    for (size_t i = std::max<size_t>(first, 4); i < last && i < y.size(); ++i) {
        const double d = static_cast<double>(y[i]) - 4.0 * y[i - 1] + 6.0 * y[i - 2] -
                         4.0 * y[i - 3] + static_cast<double>(y[i - 4]);
        peak = std::max(peak, std::fabs(d));
    }
    return peak;
}

// `move` is the frame at which the control moved; `rate` frames make a second. The steady state
// after the move is taken from 1.5 s after it, when every glide has long landed.
inline double StandsOutDb(const std::vector<float>& y, size_t move, size_t rate) {
    const size_t half = rate / 2;
    const double before = PeakFourthDifference(y, move - half, move);
    const double after = PeakFourthDifference(y, move + 3 * half, move + 4 * half);
    const double during = PeakFourthDifference(y, move, move + half);
    return 20.0 * std::log10(during / std::max(before, after));
}

// The test tone: a 440 Hz sine at half scale.
inline std::vector<float> Tone(size_t frames, double rate) {
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i) {
        x[i] =
            static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));
    }
    return x;
}

}  // namespace click_measure
