// SPDX-License-Identifier: ISC
// The processor against the reference, bit for bit: output, history, phase and frame count, over
// every parameter row, 1 to 8 channels and block splits that make the history wrap many times.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/Vibrato.h"
#include "tests/dsp/Reference.h"
#include "tests/dsp/ReferenceRows.h"
#include "tests/dsp/Signals.h"

namespace {

using testsignals::MakeInput;
using testsignals::SameBits;
using testsignals::Split;

constexpr int32_t kFrames = 160000;  // several trips through any history storage

using Channels = std::vector<std::vector<float>>;

ChannelList PointersAt(Channels& channels, int32_t frame) {
    ChannelList pointers;
    for (auto& channel : channels) pointers.push_back(channel.data() + frame);
    return pointers;
}

class OpenRecord {
  public:
    OpenRecord(const ParameterRow& row) {
        std::memset(&settings, 0, sizeof settings);
        Set(row);
        settings.sampleRate = row.sampleRate;
        if (!vibrato::AllocateHistory(settings)) throw std::bad_alloc();
    }
    ~OpenRecord() { vibrato::ReleaseHistory(settings); }
    void Set(const ParameterRow& row) {
        settings.frequency = row.frequency;
        settings.dryLevel = row.dryLevel;
        settings.depth = row.depth;
    }
    EffectSettings settings;
};

void ExpectSameState(const EffectSettings& settings, const reference::Processor& expected,
                     int channels) {
    EXPECT_TRUE(SameBits(settings.lfoPhase, expected.LfoPhase()));
    EXPECT_EQ(static_cast<uint32_t>(settings.framesProcessed), expected.FramesProcessed());
    for (int k = 0; k < channels; ++k) {
        SCOPED_TRACE("history of channel " + std::to_string(k));
        EXPECT_TRUE(SameBits(settings.history[k], expected.History(static_cast<size_t>(k)).data(),
                             reference::kHistoryLength));
    }
}

// Runs `blocks` through ProcessBlock and through the reference; `rowOf(i)` gives block i's row.
template <typename RowOf>
void CompareBlocks(int channels, const std::vector<int32_t>& blocks, RowOf rowOf, uint32_t seed) {
    int32_t frames = 0;
    for (int32_t length : blocks) frames += length;
    OpenRecord record(rowOf(0));
    reference::Processor expectedProcessor(channels, rowOf(0).sampleRate);
    const Channels input = MakeInput(channels, frames, seed);
    Channels actual = input;
    Channels expected = input;
    int32_t frame = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const ParameterRow& row = rowOf(i);
        record.Set(row);
        const StreamBlock block{0, PointersAt(actual, frame), blocks[i], 0, 0};
        EXPECT_EQ(vibrato::ProcessBlock(block, record.settings), 1);
        expectedProcessor.ProcessBlock(PointersAt(expected, frame), blocks[i], row.used);
        frame += blocks[i];
    }
    for (int k = 0; k < channels; ++k) {
        SCOPED_TRACE("output of channel " + std::to_string(k));
        EXPECT_TRUE(SameBits(actual[static_cast<size_t>(k)].data(),
                             expected[static_cast<size_t>(k)].data(), static_cast<size_t>(frames)));
    }
    ExpectSameState(record.settings, expectedProcessor, channels);
}

class ProcessorReference : public ::testing::TestWithParam<ParameterRow> {};

TEST_P(ProcessorReference, MatchesBitForBitAtRandomBlockSizes) {
    const ParameterRow& row = GetParam();
    const int rowIndex = RowIndex(row);
    for (int channels : {1, 2, 3 + rowIndex % 6}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const uint32_t seed = static_cast<uint32_t>(rowIndex * 16 + channels);
        CompareBlocks(
            channels, Split(kFrames, -vibrato::kMaxSliceFrames, seed),
            [&](size_t) -> const ParameterRow& { return row; }, seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessorReference, ::testing::ValuesIn(kParameterRows),
                         [](const auto& info) { return RowName(info.param); });

TEST(ProcessorReferenceSplits, MatchesForEveryChannelCountAndFixedBlockSize) {
    const ParameterRow& row = kParameterRows[2];
    for (int32_t size : {1, 7, 64, 4095, 4096}) {
        for (int channels : testsignals::ChannelCountsFor(size)) {
            SCOPED_TRACE(std::to_string(channels) + " channels, blocks of " + std::to_string(size));
            CompareBlocks(
                channels, Split(testsignals::FramesFor(size, kFrames), size, 0),
                [&](size_t) -> const ParameterRow& { return row; },
                static_cast<uint32_t>(size + channels));
        }
    }
}

// Depth, mix and rate taken anew every block: the tap positions jump between blocks and nothing
// derived from the previous block's parameters may linger.
TEST(ProcessorReferenceSplits, MatchesWhenParametersChangeEveryBlock) {
    constexpr size_t kRows = sizeof kParameterRows / sizeof kParameterRows[0];
    const auto rowAt44k = [](size_t i) -> const ParameterRow& {
        size_t r = i % kRows;
        while (kParameterRows[r].sampleRate != 44100) r = (r + 1) % kRows;
        return kParameterRows[r];
    };
    for (int channels : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        CompareBlocks(channels, Split(kFrames, -1000, 7), rowAt44k, 99);
    }
}

// The slot's 40000 samples are the channel's last input, oldest first, after every block (a tool
// may read them between calls), through several jumps of the window: random block lengths, then
// the host's usual 64.
TEST(ProcessorReferenceSplits, HistoryHoldsTheLastInputAfterEveryBlock) {
    const ParameterRow& row = kParameterRows[1];
    constexpr int kChannels = 2;
    std::vector<int32_t> blocks = Split(150000, -vibrato::kMaxSliceFrames, 3);
    const std::vector<int32_t> small = Split(150000, 64, 0);
    blocks.insert(blocks.end(), small.begin(), small.end());
    int32_t frames = 0;
    for (int32_t length : blocks) frames += length;
    OpenRecord record(row);
    reference::Processor expected(kChannels, row.sampleRate);
    Channels actual = MakeInput(kChannels, frames, 11);
    Channels mirror = actual;
    int32_t frame = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        vibrato::ProcessBlock(StreamBlock{0, PointersAt(actual, frame), blocks[i], 0, 0},
                              record.settings);
        expected.ProcessBlock(PointersAt(mirror, frame), blocks[i], row.used);
        frame += blocks[i];
        for (int k = 0; k < kChannels; ++k) {
            ASSERT_TRUE(SameBits(record.settings.history[k],
                                 expected.History(static_cast<size_t>(k)).data(),
                                 reference::kHistoryLength))
                << "channel " << k << " after block " << i << " (frame " << frame << ")";
        }
    }
}

TEST(ProcessorReferenceSplits, BlockWithoutChannelsAdvancesOnlyPhaseAndCount) {
    OpenRecord record(kParameterRows[3]);
    reference::Processor expected(0, kParameterRows[3].sampleRate);
    for (int32_t frames : {4096, 0, 17}) {
        const StreamBlock block{0, {}, frames, 0, 0};
        vibrato::ProcessBlock(block, record.settings);
        expected.ProcessBlock({}, frames, kParameterRows[3].used);
    }
    EXPECT_TRUE(SameBits(record.settings.lfoPhase, expected.LfoPhase()));
    EXPECT_EQ(record.settings.framesProcessed, 4113);
    const std::vector<float> zeros(reference::kHistoryLength, 0.0f);
    EXPECT_TRUE(SameBits(record.settings.history[0], zeros.data(), zeros.size()));
}

TEST(DepthMapping, ExponentialScaleHitsTheEndsAndKnownPoints) {
    EXPECT_EQ(vibrato::ExponentialScale(1.0, 1.0, 100.0), 1.0);
    EXPECT_EQ(vibrato::ExponentialScale(100.0, 1.0, 100.0), 100.0);
    EXPECT_NEAR(vibrato::ExponentialScale(10.0, 1.0, 100.0), 1.52, 0.005);
    EXPECT_NEAR(vibrato::ExponentialScale(50.0, 1.0, 100.0), 9.77, 0.005);
    EXPECT_NEAR(vibrato::ExponentialScale(99.0, 1.0, 100.0), 95.45, 0.005);
    for (int depth = 1; depth <= 100; ++depth) {
        SCOPED_TRACE(depth);
        EXPECT_TRUE(SameBits(vibrato::ExponentialScale(depth, 1.0, 100.0),
                             reference::ExponentialScale(depth, 1.0, 100.0)));
    }
    EXPECT_TRUE(SameBits(vibrato::ExponentialScale(3.0, 2.0, 4.0), 2.0 + std::sqrt(3.0) - 1.0));
}

TEST(DepthMapping, MsToSamplesIsUnrounded) {
    EXPECT_EQ(vibrato::MsToSamples(1.0, 44100), 44.1);
    EXPECT_EQ(vibrato::MsToSamples(100.0, 192000), 19200.0);
    EXPECT_EQ(vibrato::MsToSamples(9.77, 8000), 8000.0 * 9.77 / 1000.0);
    EXPECT_EQ(vibrato::MsToSamples(0.5, 1), 0.0005);
}

// At depth 1 and 44.1 kHz the centre delay is 22 samples; dry only, the output is the input 22
// samples late, with silence before it.
TEST(DepthMapping, DryOnlyOutputIsTheInputDelayedByHalfTheDepth) {
    ParameterRow row = kParameterRows[0];
    row.dryLevel = 1.0;
    row.depth = 1;
    OpenRecord record(row);
    const Channels input = MakeInput(1, 3000, 5);
    Channels output = input;
    for (int32_t frame = 0; frame < 3000; frame += 1000) {
        vibrato::ProcessBlock(StreamBlock{0, PointersAt(output, frame), 1000, 0, 0},
                              record.settings);
    }
    const std::vector<float> zeros(22, 0.0f);
    EXPECT_TRUE(SameBits(output[0].data(), zeros.data(), 22));
    EXPECT_TRUE(SameBits(output[0].data() + 22, input[0].data(), 3000 - 22));
}

}  // namespace
