// SPDX-License-Identifier: ISC
// Once a stream is open, pulling and processing blocks allocates nothing and makes no system
// call: neither on the direct path nor in the slices of a long block. Every heap allocation of the
// process is counted here, the plug-in's included (the executable's definitions take precedence
// over the C++ runtime's).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/LoadedPlugin.h"
#include "support/ReplacedAllocator.h"
#include "support/SyscallTrap.h"

namespace {
std::atomic<long> allocations{0};
}

bool testing_support::OnAllocation() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return false;
}

namespace {

using testing_support::EntryPoints;
using testing_support::LoadedPlugin;

uint32_t FillWithRamp(intptr_t, StreamBlock* block) {
    for (float* channel : block->channels)
        for (int32_t i = 0; i < block->frameCount; ++i) channel[i] = static_cast<float>(i) * 1e-4f;
    return static_cast<uint32_t>(block->frameCount);
}

// A record with an open stream at 48 kHz and a callback that delivers everything.
class AudioPath : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1, api.initialize(L"/nonexistent.ini", L"Vibrato", nullptr, &record));
        const StreamFormat format{0, 48000};
        ASSERT_EQ(0, api.openStream(record, &format));
        ASSERT_EQ(1, api.setStreamCallBack(&FillWithRamp, 0, record));
    }
    void TearDown() override {
        api.closeStream(record);
        api.free(record);
    }

    LoadedPlugin plugin;
    const EntryPoints& api = plugin.api();
    EffectSettings* record = nullptr;
};

TEST_F(AudioPath, ProcessStreamAllocatesNothingOnceTheStreamIsOpen) {
    std::vector<std::vector<float>> buffers(8, std::vector<float>(20000));
    const int32_t blockSizes[] = {1, 64, 4096, 4097, 10000, 20000, 333};
    for (int channels : {1, 2, 8}) {
        StreamBlock block{0, {}, 0, 0, 0};
        for (int c = 0; c < channels; ++c) block.channels.push_back(buffers[c].data());
        const long before = allocations.load();
        for (int round = 0; round < 3; ++round) {
            for (int32_t frames : blockSizes) {
                block.frameCount = frames;
                ASSERT_EQ(static_cast<uint32_t>(frames), api.processStream(&block, record));
            }
        }
        EXPECT_EQ(before, allocations.load()) << channels << " channels";
    }
}

// A host may move its audio work to another thread at any time: the first blocks on a thread
// that never called the plug-in before, direct and sliced, allocate nothing either.
TEST_F(AudioPath, TheFirstBlocksOnAFreshThreadAllocateNothing) {
    std::vector<std::vector<float>> buffers(8, std::vector<float>(10000));

    for (int32_t firstFrames : {10000, 64}) {
        long counted = -1;
        uint32_t results[2] = {};
        std::thread audio([&] {
            StreamBlock block{0, {}, firstFrames, 0, 0};
            for (auto& buffer : buffers) block.channels.push_back(buffer.data());
            const long before = allocations.load();
            results[0] = api.processStream(&block, record);
            block.frameCount = 10000 + 64 - firstFrames;
            results[1] = api.processStream(&block, record);
            counted = allocations.load() - before;
        });
        audio.join();
        EXPECT_EQ(static_cast<uint32_t>(firstFrames), results[0]);
        EXPECT_EQ(static_cast<uint32_t>(10000 + 64 - firstFrames), results[1]);
        EXPECT_EQ(0, counted) << "first block of " << firstFrames << " frames";
    }
}

// Nor does it enter the kernel, even on a thread that never called the plug-in before: the
// class library's per-thread state and the processor's first blocks need no system call.
TEST_F(AudioPath, ProcessStreamMakesNoSystemCallOnAFreshThread) {
    std::vector<std::vector<float>> buffers(8, std::vector<float>(20000));
    for (int channels : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        StreamBlock block{0, {}, 0, 0, 0};
        for (int c = 0; c < channels; ++c) block.channels.push_back(buffers[c].data());
        const testing_support::TrappedRun run = testing_support::RunOnTrappedThread([&] {
            for (int32_t frames : {64, 1, 4096, 4097, 20000, 333}) {
                block.frameCount = frames;
                record->depth = frames % 100 + 1;
                api.processStream(&block, record);
            }
        });
        EXPECT_EQ("", run.failure);
        EXPECT_EQ(-1, run.syscall) << "ProcessStream made system call " << run.syscall;
        EXPECT_TRUE(run.finished);
    }
}

}  // namespace
