// SPDX-License-Identifier: ISC
// A stream far into its life: past 2^31 frames (about 12 hours at 48 kHz) the signed frame
// counter reads negative, past 2^32 it wraps to small values, as the host's 32-bit counter does,
// and the oscillator's phase is a number in the millions of radians. The record is set to the
// counter and phase that a stream reaches there, a few blocks short of each wrap, so the test
// takes milliseconds rather than the minutes that running every frame before would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "support/LoadedPlugin.h"

namespace {

uint32_t DeliverAll(intptr_t, StreamBlock* block) {
    for (float* channel : block->channels)
        for (int32_t i = 0; i < block->frameCount; ++i)
            channel[i] = static_cast<float>(0.5 * std::sin(0.01 * i) + 0.25 * std::sin(0.173 * i));
    return static_cast<uint32_t>(block->frameCount);
}

struct WrapRow {
    const char* name;
    uint64_t framesBefore;  // frames of the stream so far
    bool negativeAfter;     // the signed counter past 2^31 and short of 2^32
};

TEST(LongStream, CounterAndPhaseCarryOnPastEachWrap) {
    const testing_support::LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();
    const StreamFormat format{0, 48000};
    constexpr int32_t kBlock = 3 * (1 << 20) + 123;  // sliced inside
    const WrapRow rows[] = {
        {"2^31", (uint64_t{1} << 31) - 1000, true},
        {"2^32", (uint64_t{1} << 32) - 1000, false},
        {"five times 2^32", 5 * (uint64_t{1} << 32) - 1000, false},
    };
    for (const WrapRow& row : rows) {
        SCOPED_TRACE(row.name);
        EffectSettings* record = nullptr;
        ASSERT_EQ(api.initialize(L"/nonexistent.ini", L"Vibrato", nullptr, &record), 1);
        ASSERT_EQ(api.openStream(record, &format), 0);
        api.setStreamCallBack(&DeliverAll, 0, record);
        const double increment = record->frequency * 2.0 * std::numbers::pi / 48000.0;
        record->framesProcessed = static_cast<int32_t>(static_cast<uint32_t>(row.framesBefore));
        record->lfoPhase = static_cast<double>(row.framesBefore) * increment;
        const double phaseBefore = record->lfoPhase;

        // Past the wrap with no channels: the counter and the oscillator still run every frame.
        StreamBlock silence{0, {}, kBlock, 0, 0};
        ASSERT_EQ(api.processStream(&silence, record), static_cast<uint32_t>(kBlock));
        const uint64_t total = row.framesBefore + kBlock;
        EXPECT_EQ(static_cast<uint32_t>(record->framesProcessed), static_cast<uint32_t>(total));
        EXPECT_EQ(record->framesProcessed < 0, row.negativeAfter) << record->framesProcessed;
        // The phase keeps advancing by the increment at this size: each addition rounds by at
        // most half a unit in the last place, so the sum stays within one unit per frame. A
        // phase that stopped or jumped (a float sum, a wrap by the counter) would be far off.
        const double ulp = std::nextafter(record->lfoPhase, INFINITY) - record->lfoPhase;
        EXPECT_NEAR(record->lfoPhase - phaseBefore, kBlock * increment, kBlock * ulp);

        // Sound now: the same as a new stream at the same oscillator phase gives, bit for bit
        // (both histories hold only silence), so neither the counter nor the size of the phase
        // changes what is heard.
        EffectSettings* fresh = nullptr;
        ASSERT_EQ(api.copySettings(&fresh, record), 1);
        ASSERT_EQ(api.openStream(fresh, &format), 0);
        fresh->lfoPhase = record->lfoPhase;
        api.setStreamCallBack(&DeliverAll, 0, fresh);
        std::vector<float> afterLong(10000), reference(10000);
        StreamBlock a{0, {afterLong.data()}, 10000, 0, 0};
        StreamBlock r{0, {reference.data()}, 10000, 0, 0};
        ASSERT_EQ(api.processStream(&a, record), 10000u);
        ASSERT_EQ(api.processStream(&r, fresh), 10000u);
        EXPECT_EQ(afterLong, reference);
        double energy = 0.0;
        for (float sample : afterLong) {
            ASSERT_TRUE(std::isfinite(sample));
            energy += static_cast<double>(sample) * sample;
        }
        EXPECT_GT(energy, 100.0);

        api.closeStream(fresh);
        api.free(fresh);
        api.closeStream(record);
        api.free(record);
    }
}

}  // namespace
