// SPDX-License-Identifier: ISC
// Test input for the processor: every channel runs through a sine, noise, impulses and silence,
// each a quarter of the signal, starting at a different one per channel so that channels differ.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace testsignals {

inline std::vector<std::vector<float>> MakeInput(int channels, int32_t frames, uint32_t seed) {
    std::vector<std::vector<float>> input(static_cast<size_t>(channels),
                                          std::vector<float>(static_cast<size_t>(frames)));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const int32_t quarter = frames / 4 + 1;
    for (int k = 0; k < channels; ++k) {
        for (int32_t t = 0; t < frames; ++t) {
            float& sample = input[static_cast<size_t>(k)][static_cast<size_t>(t)];
            switch ((t / quarter + k) % 4) {
                case 0:
                    sample = static_cast<float>(0.8 * std::sin(0.0627 * (k + 1) * t));
                    break;
                case 1:
                    sample = noise(random);
                    break;
                case 2:
                    sample = t % 1009 == 0 ? ((t / 1009) % 2 == 0 ? 1.0f : -1.0f) : 0.0f;
                    break;
                default:
                    sample = 0.0f;
                    break;
            }
        }
    }
    return input;
}

// Block sizes that add up to `frames`: all `size`, or random sizes in 0..-size when `size` is
// negative (zero-frame blocks included).
inline std::vector<int32_t> Split(int32_t frames, int32_t size, uint32_t seed) {
    std::vector<int32_t> blocks;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> pick(0, size < 0 ? -size : size);
    for (int32_t done = 0; done < frames;) {
        int32_t length = size < 0 ? pick(random) : size;
        if (length > frames - done) length = frames - done;
        blocks.push_back(length);
        done += length;
    }
    return blocks;
}

// The reference shifts its whole history every block, so single-frame blocks cost it 40000 moves a
// frame: those runs are kept shorter (still past any slack a history store might keep) and, with
// other short blocks, to fewer channels.
inline int32_t FramesFor(int32_t blockSize, int32_t frames) {
    return blockSize == 1 ? 70000 : frames;
}
inline std::vector<int> ChannelCountsFor(int32_t blockSize) {
    if (blockSize == 1) return {1, 3};
    if (blockSize < 64) return {1, 4, 8};
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

// Bit-for-bit comparison of two sample sequences, naming the first difference.
inline ::testing::AssertionResult SameBits(const float* actual, const float* expected,
                                           size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t a = 0;
        uint32_t e = 0;
        std::memcpy(&a, actual + i, sizeof a);
        std::memcpy(&e, expected + i, sizeof e);
        if (a != e) {
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << actual[i] << " (0x" << std::hex << a
                   << "), expected " << expected[i] << " (0x" << e << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameBits(double actual, double expected) {
    if (std::memcmp(&actual, &expected, sizeof actual) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected;
}

}  // namespace testsignals
