// SPDX-License-Identifier: ISC
// ProcessStream through the loaded Plugin.so against the reference, bit for bit: the host's
// blocks of any size (sliced by the plug-in past 4096 frames) give the output of the reference
// run over the same slices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/LoadedPlugin.h"
#include "tests/dsp/Reference.h"
#include "tests/dsp/ReferenceRows.h"
#include "tests/dsp/Signals.h"

namespace {

using testsignals::MakeInput;
using testsignals::SameBits;
using testsignals::Split;

constexpr int32_t kFrames = 100000;

using Channels = std::vector<std::vector<float>>;

// The host's read callback: the next frames of the input, as many as asked.
struct Source {
    const Channels* input;
    int32_t cursor;
};

uint32_t Deliver(intptr_t context, StreamBlock* block) {
    auto* source = reinterpret_cast<Source*>(context);
    for (size_t k = 0; k < block->channels.size(); ++k) {
        std::memcpy(block->channels[k], (*source->input)[k].data() + source->cursor,
                    sizeof(float) * static_cast<size_t>(block->frameCount));
    }
    source->cursor += block->frameCount;
    return static_cast<uint32_t>(block->frameCount);
}

ChannelList PointersAt(Channels& channels, int32_t frame) {
    ChannelList pointers;
    for (auto& channel : channels) pointers.push_back(channel.data() + frame);
    return pointers;
}

const testing_support::EntryPoints& Plugin() {
    static const testing_support::LoadedPlugin library;
    static const testing_support::EntryPoints& entryPoints = library.api();
    return entryPoints;
}

void CompareStream(const ParameterRow& row, int channels, const std::vector<int32_t>& blocks,
                   uint32_t seed) {
    const testing_support::EntryPoints& plugin = Plugin();
    EffectSettings* record = nullptr;
    ASSERT_EQ(plugin.initialize(nullptr, L"Vibrato", nullptr, &record), 1);
    record->frequency = row.frequency;
    record->dryLevel = row.dryLevel;
    record->depth = row.depth;
    const StreamFormat format{0, row.sampleRate};
    ASSERT_EQ(plugin.openStream(record, &format), 0);

    int32_t frames = 0;
    for (int32_t length : blocks) frames += length;
    const Channels input = MakeInput(channels, frames, seed);
    Source source{&input, 0};
    plugin.setStreamCallBack(&Deliver, reinterpret_cast<intptr_t>(&source), record);
    Channels actual(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    Channels expected = input;
    reference::Processor expectedProcessor(channels, row.sampleRate);

    int32_t frame = 0;
    for (int32_t length : blocks) {
        StreamBlock block{1, PointersAt(actual, frame), length, 0, 0};
        ASSERT_EQ(plugin.processStream(&block, record), static_cast<uint32_t>(length));
        for (int32_t done = 0; done < length; done += reference::kMaxSliceFrames) {
            const int32_t slice = std::min(length - done, reference::kMaxSliceFrames);
            expectedProcessor.ProcessBlock(PointersAt(expected, frame + done), slice, row.used);
        }
        frame += length;
    }
    EXPECT_EQ(source.cursor, frames);
    for (int k = 0; k < channels; ++k) {
        SCOPED_TRACE("output of channel " + std::to_string(k));
        EXPECT_TRUE(SameBits(actual[static_cast<size_t>(k)].data(),
                             expected[static_cast<size_t>(k)].data(), static_cast<size_t>(frames)));
        SCOPED_TRACE("history of channel " + std::to_string(k));
        EXPECT_TRUE(SameBits(record->history[k], expectedProcessor.History(k).data(),
                             reference::kHistoryLength));
    }
    EXPECT_TRUE(SameBits(record->lfoPhase, expectedProcessor.LfoPhase()));
    EXPECT_EQ(static_cast<uint32_t>(record->framesProcessed), expectedProcessor.FramesProcessed());
    plugin.closeStream(record);
    plugin.free(record);
}

struct SplitRow {
    const char* name;
    int32_t size;  // negative: random sizes up to -size
};

void PrintTo(const SplitRow& row, std::ostream* os) {
    *os << row.name;
}

class StreamReference : public ::testing::TestWithParam<SplitRow> {};

TEST_P(StreamReference, MatchesBitForBitForEveryChannelCount) {
    const SplitRow& split = GetParam();
    for (int channels : testsignals::ChannelCountsFor(split.size)) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const auto seed = static_cast<uint32_t>(channels * 31 + split.size);
        CompareStream(kParameterRows[2], channels,
                      Split(testsignals::FramesFor(split.size, kFrames), split.size, seed), seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, StreamReference,
                         ::testing::Values(SplitRow{"One", 1}, SplitRow{"Seven", 7},
                                           SplitRow{"Sixty_four", 64}, SplitRow{"B4095", 4095},
                                           SplitRow{"B4096", 4096}, SplitRow{"B4097", 4097},
                                           SplitRow{"B10000", 10000},
                                           SplitRow{"RandomUpTo10000", -10000},
                                           SplitRow{"RandomUpTo300", -300}),
                         [](const auto& info) { return std::string(info.param.name); });

class StreamReferenceRows : public ::testing::TestWithParam<ParameterRow> {};

TEST_P(StreamReferenceRows, MatchesBitForBitAtRandomHostBlocks) {
    const ParameterRow& row = GetParam();
    const auto rowIndex = RowIndex(row);
    const int channels = 1 + rowIndex % 8;
    SCOPED_TRACE(std::to_string(channels) + " channels");
    const auto seed = static_cast<uint32_t>(1000 + rowIndex);
    CompareStream(row, channels, Split(kFrames, -10000, seed), seed);
}

INSTANTIATE_TEST_SUITE_P(Rows, StreamReferenceRows, ::testing::ValuesIn(kParameterRows),
                         [](const auto& info) { return RowName(info.param); });

}  // namespace
