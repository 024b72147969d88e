// SPDX-License-Identifier: ISC
// What an append to a history window (History.h) writes, inline where a block's appends are
// made: the block's input, and the records in front of the window.
#pragma once

#include <cstdint>
#include <cstring>

namespace vibrato {

namespace history_append {

typedef float Quad __attribute__((vector_size(16)));

// dest[i] = source[i] for i < 16 and, when kTwice, second[i] as well: four loads, in vector
// registers, for either.
template <bool kTwice>
[[gnu::always_inline]] inline void CopySixteen(float* dest, float* second, const float* source) {
    Quad q0, q1, q2, q3;
    std::memcpy(&q0, source, sizeof q0);
    std::memcpy(&q1, source + 4, sizeof q1);
    std::memcpy(&q2, source + 8, sizeof q2);
    std::memcpy(&q3, source + 12, sizeof q3);
    std::memcpy(dest, &q0, sizeof q0);
    std::memcpy(dest + 4, &q1, sizeof q1);
    std::memcpy(dest + 8, &q2, sizeof q2);
    std::memcpy(dest + 12, &q3, sizeof q3);
    if constexpr (kTwice) {
        std::memcpy(second, &q0, sizeof q0);
        std::memcpy(second + 4, &q1, sizeof q1);
        std::memcpy(second + 8, &q2, sizeof q2);
        std::memcpy(second + 12, &q3, sizeof q3);
    }
}

// dest[0 .. count) = source[0 .. count), and second[0 .. count) too when kTwice, for regions
// that do not overlap. Sixteen floats at a time, written out so that the compiler keeps it a
// loop, which costs fewer instructions than the string move of the library's memcpy. A count
// that is not a multiple of sixteen ends with the last sixteen floats, some of them written a
// second time with the same values: a short block pays for no loops over the rest on every copy.
template <bool kTwice>
[[gnu::always_inline]] inline void CopyForward(float* dest, float* second, const float* source,
                                               int32_t count) {
    if (count < 16) {
        for (int32_t i = 0; i < count; ++i) {
            dest[i] = source[i];
            if constexpr (kTwice) second[i] = source[i];
        }
        return;
    }
    const int32_t whole = count / 16 * 16;
    for (int32_t i = 0; i < whole; i += 16)
        CopySixteen<kTwice>(dest + i, kTwice ? second + i : nullptr, source + i);
    const int32_t last = count - 16;
    if (whole < count)
        CopySixteen<kTwice>(dest + last, kTwice ? second + last : nullptr, source + last);
}

// The records in front of a window (History.cpp): window[-1] its start in its buffer,
// window[-2] the offset by which the copy being built lies below it (0 while none is),
// window[-3] its length.
[[gnu::always_inline]] inline void WriteRecords(float* window, int32_t start, int32_t copyOffset,
                                                int32_t length) {
    std::memcpy(window - 1, &start, sizeof start);
    std::memcpy(window - 2, &copyOffset, sizeof copyOffset);
    std::memcpy(window - 3, &length, sizeof length);
}

}  // namespace history_append

}  // namespace vibrato
