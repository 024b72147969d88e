// SPDX-License-Identifier: ISC
// How ProcessStream pulls a block from the host's callback: the direct path, the slices of a
// long block, short and over-long deliveries, and the calls it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/LoadedPlugin.h"

namespace {

using testing_support::EntryPoints;
using testing_support::LoadedPlugin;

// What the callback saw on one call.
struct CallbackCall {
    StreamBlock* block;
    uint8_t hostFlag;
    int32_t frameCount;
    uint32_t framesRead;
    intptr_t hostData;
    ChannelList channels;
};

// A host's read callback that records each call, fills what it is asked for with a constant, and
// returns scripted results (the frame count asked for once the script runs out).
struct RecordingSource {
    std::vector<CallbackCall> calls;
    std::vector<uint32_t> results;
    // What the callback does to the block after filling it, by call number.
    std::function<void(StreamBlock*, size_t)> mischief;

    static uint32_t Read(intptr_t context, StreamBlock* block) {
        auto& self = *reinterpret_cast<RecordingSource*>(context);
        self.calls.push_back({block, block->hostFlag, block->frameCount, block->framesRead,
                              block->hostData, block->channels});
        for (float* channel : block->channels)
            for (int32_t i = 0; i < block->frameCount; ++i) channel[i] = 0.25f;
        const size_t call = self.calls.size() - 1;
        if (self.mischief) self.mischief(block, call);
        return call < self.results.size() ? self.results[call]
                                          : static_cast<uint32_t>(block->frameCount);
    }
};

class StreamFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1, api.initialize(L"/nonexistent.ini", L"Vibrato", nullptr, &record));
        const StreamFormat format{0, 44100};
        ASSERT_EQ(0, api.openStream(record, &format));
        ASSERT_EQ(1, api.setStreamCallBack(&RecordingSource::Read,
                                           reinterpret_cast<intptr_t>(&source), record));
    }
    void TearDown() override {
        api.closeStream(record);
        api.free(record);
    }

    // A host block over `channelCount` buffers of `frames` samples (at least one sample each).
    StreamBlock MakeBlock(int32_t frames, int channelCount) {
        buffers.assign(channelCount, std::vector<float>(frames > 0 ? frames : 1, -1.0f));
        StreamBlock block{9, {}, frames, 12345, 777};
        for (auto& buffer : buffers) block.channels.push_back(buffer.data());
        return block;
    }

    LoadedPlugin plugin;
    const EntryPoints& api = plugin.api();
    EffectSettings* record = nullptr;
    RecordingSource source;
    std::vector<std::vector<float>> buffers;
};

TEST_F(StreamFrame, BlocksUpTo4096FramesGoToTheCallbackAsTheyAre) {
    StreamBlock block = MakeBlock(4096, 2);
    source.results = {4096};
    EXPECT_EQ(4096u, api.processStream(&block, record));
    ASSERT_EQ(1u, source.calls.size());
    EXPECT_EQ(&block, source.calls[0].block);
    EXPECT_EQ(4096u, block.framesRead);
    EXPECT_EQ(4096, record->framesProcessed);
    EXPECT_EQ(9, block.hostFlag);
    EXPECT_EQ(777, block.hostData);
}

struct SlicingCase {
    int32_t frames;
    std::vector<uint32_t> results;        // what the callback returns, slice by slice
    std::vector<int32_t> expectedSlices;  // frame counts the callback is asked for
    uint32_t expectedResult;
};

class Slicing : public StreamFrame, public ::testing::WithParamInterface<SlicingCase> {};

TEST_P(Slicing, LongBlocksArePulledSliceBySliceInTheHostsBuffers) {
    const SlicingCase& c = GetParam();
    StreamBlock block = MakeBlock(c.frames, 3);
    source.results = c.results;
    EXPECT_EQ(c.expectedResult, api.processStream(&block, record));
    EXPECT_EQ(c.expectedResult, block.framesRead);

    ASSERT_EQ(c.expectedSlices.size(), source.calls.size());
    int32_t first = 0;
    for (size_t k = 0; k < source.calls.size(); ++k) {
        const CallbackCall& call = source.calls[k];
        EXPECT_EQ(c.expectedSlices[k], call.frameCount) << "slice " << k;
        EXPECT_EQ(0, call.hostFlag) << "slice " << k;
        // framesRead carries the previous slice's result into the next.
        EXPECT_EQ(k == 0                     ? 0u
                  : c.results.size() > k - 1 ? c.results[k - 1]
                                             : 4096u,
                  call.framesRead)
            << "slice " << k;
        ASSERT_EQ(3u, call.channels.size());
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(buffers[i].data() + first, call.channels[i]);
        first += call.frameCount;
    }
    // The processor ran over exactly the slices that were requested.
    EXPECT_EQ(first, record->framesProcessed);
    // The host's own block keeps its vector and its passed-along fields.
    EXPECT_EQ(3u, block.channels.size());
    EXPECT_EQ(buffers[0].data(), block.channels[0]);
    EXPECT_EQ(9, block.hostFlag);
    EXPECT_EQ(777, block.hostData);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Slicing,
    ::testing::Values(SlicingCase{4097, {}, {4096, 1}, 4097},
                      SlicingCase{8192, {}, {4096, 4096}, 8192},
                      SlicingCase{10000, {4096, 4096, 1808}, {4096, 4096, 1808}, 10000},
                      // The second slice runs short: the third is never requested.
                      SlicingCase{10000, {4096, 1000}, {4096, 4096}, 5096},
                      SlicingCase{10000, {0}, {4096}, 0},
                      SlicingCase{10000, {4096, 4096, 5}, {4096, 4096, 1808}, 8197},
                      // More than asked for, or a "negative" count, counts as a whole slice.
                      SlicingCase{9000, {5000, 0xFFFFFFFFu, 808}, {4096, 4096, 808}, 9000},
                      SlicingCase{20000, {}, {4096, 4096, 4096, 4096, 3616}, 20000}),
    [](const ::testing::TestParamInfo<SlicingCase>& info) {
        return std::to_string(info.param.frames) + "Frames_Case" + std::to_string(info.index);
    });

TEST_F(StreamFrame, ShortAndOverlongDeliveriesOnTheDirectPath) {
    struct Case {
        int32_t frames;
        uint32_t delivered;
    } cases[] = {{100, 0}, {4000, 5000}, {4096, 17}, {0, 0}, {0, 3}};
    int32_t processed = 0;
    for (const Case& c : cases) {
        source.calls.clear();
        source.results = {c.delivered};
        StreamBlock block = MakeBlock(c.frames, 1);
        EXPECT_EQ(c.delivered, api.processStream(&block, record)) << c.frames;
        EXPECT_EQ(c.delivered, block.framesRead) << c.frames;
        EXPECT_EQ(1u, source.calls.size()) << c.frames;
        // The processor always runs over every frame asked for.
        processed += c.frames;
        EXPECT_EQ(processed, record->framesProcessed) << c.frames;
    }
}

TEST_F(StreamFrame, RefusedCallsTouchNeitherTheCallbackNorASample) {
    StreamBlock nine = MakeBlock(64, 9);
    EXPECT_EQ(0u, api.processStream(&nine, record));
    EXPECT_EQ(0u, nine.framesRead);

    StreamBlock negative = MakeBlock(-5, 1);
    EXPECT_EQ(0u, api.processStream(&negative, record));
    EXPECT_EQ(0u, negative.framesRead);

    EXPECT_EQ(0u, api.processStream(nullptr, record));

    ASSERT_EQ(1, api.setStreamCallBack(nullptr, 0, record));
    StreamBlock noCallback = MakeBlock(64, 1);
    EXPECT_EQ(0u, api.processStream(&noCallback, record));
    ASSERT_EQ(1, api.setStreamCallBack(&RecordingSource::Read, reinterpret_cast<intptr_t>(&source),
                                       record));

    api.closeStream(record);
    StreamBlock closed = MakeBlock(64, 1);
    EXPECT_EQ(0u, api.processStream(&closed, record));
    EXPECT_EQ(0u, closed.framesRead);

    EXPECT_TRUE(source.calls.empty());
    for (const auto& buffer : buffers)
        for (float sample : buffer) ASSERT_EQ(-1.0f, sample);
    EXPECT_EQ(0, record->framesProcessed);
}

// A callback that grows the block past what the processor accepts gets it back unprocessed
// rather than having the processor read beyond the history.
TEST_F(StreamFrame, ACallbackThatEnlargesTheBlockGetsItBackUnprocessed) {
    static std::vector<float> large(8192, 0.5f);
    auto grow = [](intptr_t, StreamBlock* block) -> uint32_t {
        block->frameCount = 8192;
        block->channels.assign(1, large.data());
        return 8192;
    };
    ASSERT_EQ(1, api.setStreamCallBack(grow, 0, record));
    StreamBlock block = MakeBlock(64, 1);
    EXPECT_EQ(8192u, api.processStream(&block, record));
    EXPECT_EQ(0, record->framesProcessed);
    for (float sample : large) ASSERT_EQ(0.5f, sample);
}

// A callback may change the sub-block it is handed, or the host's own block through its context.
// Whatever it does, the slices after it address only the host's channels, as many as the host's
// list holds now, and no sample beyond the block's frames is touched.
struct MischiefCase {
    const char* name;
    size_t onCall;  // the slice whose callback misbehaves
    std::function<void(StreamBlock* slice, StreamBlock* host, EffectSettings* record,
                       const EntryPoints& api)>
        act;
    std::vector<size_t> channelsSeen;  // channel count the callback is handed, slice by slice
    uint32_t expectedResult;
    int32_t expectedProcessed;
};

void PrintTo(const MischiefCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<float>& Spare() {
    static std::vector<float> spare(20000, 0.0f);
    return spare;
}

class Mischief : public StreamFrame, public ::testing::WithParamInterface<MischiefCase> {};

TEST_P(Mischief, SlicesNeverReachBeyondTheHostsChannelsOrFrames) {
    const MischiefCase& c = GetParam();
    constexpr int32_t kFrames = 10000;
    constexpr int32_t kFence = 4096;
    // Three buffers with a fence past the block's end; the list holds exactly three entries, so
    // reading a fourth is an overflow of its storage.
    buffers.assign(3, std::vector<float>(kFrames + kFence, -1.0f));
    StreamBlock block{9, {buffers[0].data(), buffers[1].data(), buffers[2].data()}, kFrames, 0, 0};
    ASSERT_EQ(block.channels.size(), block.channels.capacity());
    source.mischief = [&](StreamBlock* slice, size_t call) {
        if (call == c.onCall) c.act(slice, &block, record, api);
    };

    EXPECT_EQ(c.expectedResult, api.processStream(&block, record));
    EXPECT_EQ(c.expectedResult, block.framesRead);
    EXPECT_EQ(c.expectedProcessed, record->framesProcessed);
    ASSERT_EQ(c.channelsSeen.size(), source.calls.size());
    for (size_t k = 0; k < source.calls.size(); ++k) {
        const CallbackCall& call = source.calls[k];
        ASSERT_EQ(c.channelsSeen[k], call.channels.size()) << "slice " << k;
        for (size_t i = 0; i < call.channels.size(); ++i)
            EXPECT_EQ(buffers[i].data() + 4096 * k, call.channels[i]) << "slice " << k;
    }
    for (const auto& buffer : buffers)
        for (int32_t i = kFrames; i < kFrames + kFence; ++i) ASSERT_EQ(-1.0f, buffer[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, Mischief,
    ::testing::Values(
        MischiefCase{"AddsAChannel",
                     0,
                     [](StreamBlock* slice, StreamBlock*, EffectSettings*, const EntryPoints&) {
                         slice->channels.push_back(Spare().data());
                     },
                     {3, 3, 3},
                     10000,
                     10000},
        // Nine channels are more than the processor takes: that slice stays unprocessed.
        MischiefCase{"GrowsToNineChannels",
                     0,
                     [](StreamBlock* slice, StreamBlock*, EffectSettings*, const EntryPoints&) {
                         slice->channels.resize(9, Spare().data());
                     },
                     {3, 3, 3},
                     10000,
                     10000 - 4096},
        MischiefCase{"SwapsInAnEmptyVector",
                     1,
                     [](StreamBlock* slice, StreamBlock*, EffectSettings*, const EntryPoints&) {
                         ChannelList().swap(slice->channels);
                     },
                     {3, 3, 3},
                     10000,
                     10000},
        // The last slice holds 1808 frames; asking the processor for 4096 would run past the end.
        MischiefCase{"EnlargesTheLastSlice",
                     2,
                     [](StreamBlock* slice, StreamBlock*, EffectSettings*, const EntryPoints&) {
                         slice->frameCount = 4096;
                     },
                     {3, 3, 3},
                     10000,
                     8192},
        MischiefCase{"ScribblesThePassedAlongFields",
                     0,
                     [](StreamBlock* slice, StreamBlock*, EffectSettings*, const EntryPoints&) {
                         slice->hostFlag = 0xAB;
                         slice->hostData = -1;
                         slice->framesRead = 0xFFFFFFFFu;
                     },
                     {3, 3, 3},
                     10000,
                     10000},
        MischiefCase{"DropsAChannelOfTheHostsBlock",
                     0,
                     [](StreamBlock*, StreamBlock* host, EffectSettings*, const EntryPoints&) {
                         host->channels.pop_back();
                     },
                     {3, 2, 2},
                     10000,
                     10000},
        // Nine host channels cannot be sliced: the call ends after the first slice.
        MischiefCase{"GrowsTheHostsBlockToNineChannels",
                     0,
                     [](StreamBlock*, StreamBlock* host, EffectSettings*, const EntryPoints&) {
                         host->channels.resize(9, Spare().data());
                     },
                     {3},
                     4096,
                     4096},
        // A long call on the same record from inside its own slice is refused; the outer call
        // goes on.
        MischiefCase{
            "StartsALongCallOnTheSameRecord",
            0,
            [](StreamBlock*, StreamBlock*, EffectSettings* record, const EntryPoints& api) {
                StreamBlock inner{0, {Spare().data()}, 5000, 0, 0};
                EXPECT_EQ(0u, api.processStream(&inner, record));
                EXPECT_EQ(0u, inner.framesRead);
            },
            {3, 3, 3},
            10000,
            10000}),
    [](const ::testing::TestParamInfo<MischiefCase>& info) { return info.param.name; });

}  // namespace
