// SPDX-License-Identifier: ISC
// The mapping between the three stored values and the record's parameter fields.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/Parameters.h"

namespace {

using vibrato::ParametersFromSettings;
using vibrato::SettingsFromParameters;
using vibrato::StoredParameters;

EffectSettings FromStored(uint32_t frequency, uint32_t amplitude, uint32_t depth) {
    EffectSettings settings;
    std::memset(&settings, 0, sizeof settings);
    SettingsFromParameters(StoredParameters{frequency, amplitude, depth}, settings);
    return settings;
}

TEST(Conversions, StoredValuesAreClampedWithUnsignedComparisons) {
    struct Case {
        StoredParameters stored;
        double frequency, dryLevel;
        int32_t depth;
    } cases[] = {
        {{5, 0, 50}, 0.1, 1.0, 50},
        {{0, 100, 1}, 0.1, 0.0, 1},
        {{1001, 101, 100}, 10.0, 0.0, 100},
        {{4294967295u, 4294967295u, 20}, 10.0, 0.0, 20},  // -1 read unsigned: the upper bound
        {{2500, 250, 50}, 10.0, 0.0, 50},
        {{750, 30, 20}, 7.5, 0.7, 20},
        {{29, 71, 50}, 0.29, 0.29, 50},
        // Depth outside 1..100 is clamped into it, the negative ones (unsigned) to the top.
        {{500, 50, 0}, 5.0, 0.5, 1},
        {{500, 50, 101}, 5.0, 0.5, 100},
        {{500, 50, 4294967295u}, 5.0, 0.5, 100},
    };
    for (const Case& c : cases) {
        const EffectSettings s = FromStored(c.stored.frequency, c.stored.amplitude, c.stored.depth);
        EXPECT_EQ(c.frequency, s.frequency) << c.stored.frequency;
        EXPECT_EQ(c.dryLevel, s.dryLevel) << c.stored.amplitude;
        EXPECT_EQ(c.depth, s.depth) << c.stored.depth;
        // Only the parameter fields are set.
        EXPECT_EQ(0, s.sampleRate);
        EXPECT_EQ(nullptr, s.history[0]);
    }
}

// Saving rounds to the nearest stored value, so every value the record can hold comes back as
// it was loaded (truncation would save Frequency 29 as 28 and Amplitude 42 as 43).
TEST(Conversions, EveryStoredValueSurvivesALoadAndASave) {
    for (uint32_t frequency = 10; frequency <= 1000; ++frequency) {
        const StoredParameters back = ParametersFromSettings(FromStored(frequency, 50, 50));
        ASSERT_EQ(frequency, back.frequency);
    }
    for (uint32_t amplitude = 0; amplitude <= 100; ++amplitude) {
        const StoredParameters back = ParametersFromSettings(FromStored(500, amplitude, 50));
        ASSERT_EQ(amplitude, back.amplitude);
    }
    for (uint32_t depth = 1; depth <= 100; ++depth) {
        ASSERT_EQ(depth, ParametersFromSettings(FromStored(500, 50, depth)).depth);
    }
}

TEST(Conversions, ValuesComputedByTheWindowSaveAsTheirNearestStoredValue) {
    struct Case {
        double frequency, dryLevel;
        uint32_t storedFrequency, storedAmplitude;
    } cases[] = {
        {2.3, 1 - 0.8, 230, 80},  // 1 - 0.8 is 0.19999999999999996 in double precision
        {0.29, 0.58, 29, 42},
        {10.0, 0.0, 1000, 100},
        {0.1, 1.0, 10, 0},
    };
    for (const Case& c : cases) {
        EffectSettings s = FromStored(500, 50, 50);
        s.frequency = c.frequency;
        s.dryLevel = c.dryLevel;
        const StoredParameters stored = ParametersFromSettings(s);
        EXPECT_EQ(c.storedFrequency, stored.frequency) << c.frequency;
        EXPECT_EQ(c.storedAmplitude, stored.amplitude) << c.dryLevel;
    }
}

}  // namespace
