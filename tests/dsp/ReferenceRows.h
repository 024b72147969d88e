// SPDX-License-Identifier: ISC
// Parameter sets for the comparisons with the reference: the ranges' ends, values outside them
// (which the processor pulls back in), and several sample rates.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/dsp/Reference.h"

struct ParameterRow {
    const char* name;
    double frequency;  // as written into the record
    double dryLevel;
    int32_t depth;
    reference::Parameters used;  // what the processor must compute with
    int32_t sampleRate;

    friend void PrintTo(const ParameterRow& row, std::ostream* os) { *os << row.name; }
};

inline constexpr ParameterRow kParameterRows[] = {
    {"Defaults", 10.0, 0.0, 50, {10.0, 0.0, 50}, 44100},
    {"RateZero", 0.0, 0.5, 50, {0.0, 0.5, 50}, 44100},
    {"RateTenDepthHundred", 10.0, 0.3, 100, {10.0, 0.3, 100}, 44100},
    {"SlowestStoredRate", 0.1, 0.3, 20, {0.1, 0.3, 20}, 44100},
    {"DryOnly", 5.0, 1.0, 50, {5.0, 1.0, 50}, 44100},
    {"WetOnlyDepthOne", 5.0, 0.0, 1, {5.0, 0.0, 1}, 44100},
    {"HalfMixDepthOne", 7.5, 0.5, 1, {7.5, 0.5, 1}, 44100},
    {"DepthHundredAt192k", 10.0, 0.25, 100, {10.0, 0.25, 100}, 192000},
    {"At8k", 3.3, 0.7, 77, {3.3, 0.7, 77}, 8000},
    {"At48k", 2.9, 0.2, 63, {2.9, 0.2, 63}, 48000},
    {"DepthZero", 5.0, 0.5, 0, {5.0, 0.5, 1}, 44100},
    {"DepthNegative", 5.0, 0.5, -7, {5.0, 0.5, 1}, 44100},
    {"DepthAboveRange", 5.0, 0.5, 250, {5.0, 0.5, 100}, 44100},
    {"RateAboveRange", 25.0, 0.5, 50, {10.0, 0.5, 50}, 44100},
    {"RateNegative", -3.0, 0.5, 50, {0.0, 0.5, 50}, 44100},
    {"DryAboveRange", 5.0, 1.5, 50, {5.0, 1.0, 50}, 44100},
    {"DryNegative", 5.0, -0.2, 50, {5.0, 0.0, 50}, 44100},
};

// The row's place in kParameterRows (test parameters are copies of the rows).
inline int RowIndex(const ParameterRow& row) {
    int index = 0;
    while (std::string(kParameterRows[index].name) != row.name) ++index;
    return index;
}

inline std::string RowName(const ParameterRow& row) {
    return row.name;
}
