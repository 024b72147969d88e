// SPDX-License-Identifier: ISC
// The ways a value travels between a preset, the record, a host's control and the settings
// dialog's slider, run over every value each form can hold: none may come back changed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "abi/ParameterUnits.h"

namespace {

using namespace vibrato;

// A host's control port carries the rate as a 32-bit float and the mix as the wet share in
// percent; whichever form the value takes on the way, the stored value that started it comes back.
TEST(ParameterUnits, EveryStoredValueComesBackThroughTheMusiciansUnits) {
    for (uint32_t stored = kRate.storedMin; stored <= kRate.storedMax; ++stored) {
        SCOPED_TRACE("Frequency " + std::to_string(stored));
        const double hz = FrequencyFromStored(stored);
        ASSERT_LE(kRate.min, hz);
        ASSERT_GE(kRate.max, hz);
        ASSERT_EQ(stored, StoredFrequencyFromHz(hz));
        ASSERT_EQ(stored, StoredFrequencyFromHz(static_cast<float>(hz)));
    }
    for (uint32_t stored = kMix.storedMin; stored <= kMix.storedMax; ++stored) {
        SCOPED_TRACE("Amplitude " + std::to_string(stored));
        const double wet = WetPercentFromDryLevel(DryLevelFromStored(stored));
        ASSERT_LE(kMix.min, wet);
        ASSERT_GE(kMix.max, wet);
        ASSERT_EQ(stored, StoredFromWhole(wet));
        ASSERT_EQ(stored, StoredFromWhole(static_cast<float>(wet)));
        ASSERT_EQ(stored, StoredFromDryLevel(DryLevelFromStored(stored)));
    }
}

// What the dialog writes into the record at a slider position is saved as the value its label
// shows, and the dialog opens at the same position again on that record and on a preset saved
// from it.
TEST(ParameterUnits, EverySliderPositionSurvivesASaveAndALoad) {
    for (int32_t position = kRate.sliderMin; position <= kRate.sliderMax; ++position) {
        SCOPED_TRACE("rate position " + std::to_string(position));
        const double frequency = FrequencyFromSlider(position);
        ASSERT_EQ(position, SliderFromFrequency(frequency));
        const uint32_t stored = StoredFromFrequency(frequency);
        ASSERT_EQ(stored, StoredFrequencyFromHz(frequency));
        ASSERT_EQ(stored, ClampStored(kRate, stored));
        ASSERT_EQ(position, SliderFromFrequency(FrequencyFromStored(stored)));
    }
    for (int32_t position = kMix.sliderMin; position <= kMix.sliderMax; ++position) {
        SCOPED_TRACE("mix position " + std::to_string(position));
        const double dryLevel = DryLevelFromSlider(position);
        ASSERT_EQ(position, SliderFromDryLevel(dryLevel));
        const uint32_t stored = StoredFromDryLevel(dryLevel);
        ASSERT_EQ(static_cast<uint32_t>(WetPercentFromSlider(position)), stored);
        ASSERT_EQ(position, SliderFromDryLevel(DryLevelFromStored(stored)));
    }
    for (int32_t position = kDepth.sliderMin; position <= kDepth.sliderMax; ++position) {
        ASSERT_EQ(ClampStored(kDepth, StoredFromDepth(position)), StoredFromDepth(position));
    }
}

TEST(ParameterUnits, StoredValuesOutsideTheRangeAreClampedUnsigned) {
    struct Case {
        const ParameterRow* row;
        uint32_t stored, taken;
    } cases[] = {
        {&kRate, 0, 10},      {&kRate, 9, 10},      {&kRate, 10, 10},
        {&kRate, 1000, 1000}, {&kRate, 1001, 1000}, {&kRate, 0xFFFFFFFFu, 1000},
        {&kMix, 0, 0},        {&kMix, 101, 100},    {&kMix, 0xFFFFFFFFu, 100},
        {&kDepth, 0, 1},      {&kDepth, 101, 100},  {&kDepth, 0x80000000u, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.taken, ClampStored(*c.row, c.stored))
            << c.row->symbol << " stored " << c.stored;
    }
}

// Presets, the command line and the LV2 ports find a parameter by these names; two rows with one
// name would read each other's values.
TEST(ParameterTable, SymbolsAndStoredNamesAreDistinct) {
    std::set<std::string> symbols, names;
    std::set<std::wstring> storedNames;
    for (size_t i = 0; i < std::size(kParameterTable); ++i) {
        const ParameterRow& row = kParameterTable[i];
        EXPECT_TRUE(symbols.insert(row.symbol).second) << row.symbol;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_LE(row.min, row.defaultValue) << row.symbol;
        EXPECT_LE(row.defaultValue, row.max) << row.symbol;
        EXPECT_EQ(i < kStoredParameterCount, row.storedName != nullptr) << row.symbol;
        if (row.storedName != nullptr) {
            EXPECT_TRUE(storedNames.insert(row.storedName).second) << row.symbol;
        }
    }
}

}  // namespace
