// The audio path allocates nothing: every operator new of the process is counted (the plug-in's
// calls bind to the replacements below), and ProcessStream's direct path must not add one, over
// enough blocks to move the history back in its buffer. A block longer than 4096 frames may
// build its one sub-block, no more.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/dsp/PluginLibrary.h"

namespace {
std::atomic<long> allocations{0};

void* Counted(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return Counted(size);
}
void* operator new[](std::size_t size) {
    return Counted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

uint32_t Silence(intptr_t, StreamBlock* block) {
    for (float* channel : block->channels) {
        for (int32_t j = 0; j < block->frameCount; ++j) channel[j] = 0.25f;
    }
    return static_cast<uint32_t>(block->frameCount);
}

struct Stream {
    explicit Stream(PluginLibrary& library) : plugin(library) {
        plugin.Initialize(nullptr, L"Vibrato", nullptr, &record);
        const StreamFormat format{0, 44100};
        before = allocations.load();
        opened = plugin.OpenStream(record, &format) == 0;
        plugin.SetStreamCallBack(&Silence, 0, record);
    }
    ~Stream() {
        plugin.CloseStream(record);
        plugin.Free(record);
    }
    // Operator news during `frames` frames of blocks of `blockFrames`.
    long AllocationsOver(int channels, int32_t blockFrames, int32_t frames) {
        std::vector<float> samples(static_cast<size_t>(channels * blockFrames));
        StreamBlock block{0, {}, blockFrames, 0, 0};
        for (int k = 0; k < channels; ++k)
            block.channels.push_back(samples.data() + k * blockFrames);
        const long start = allocations.load();
        for (int32_t done = 0; done < frames; done += blockFrames)
            plugin.ProcessStream(&block, record);
        return allocations.load() - start;
    }
    PluginLibrary& plugin;
    EffectSettings* record = nullptr;
    long before = 0;
    bool opened = false;
};

TEST(AudioPath, DirectBlocksAllocateNothing) {
    PluginLibrary plugin;
    for (int channels : {1, 2, 8}) {
        for (int32_t blockFrames : {1, 64, 4096}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, blocks of " +
                         std::to_string(blockFrames));
            Stream stream(plugin);
            ASSERT_TRUE(stream.opened);
            // The counter sees the plug-in's own allocations: OpenStream's history buffers.
            EXPECT_GE(allocations.load() - stream.before, 8);
            EXPECT_EQ(
                stream.AllocationsOver(channels, blockFrames, blockFrames == 1 ? 5000 : 120000), 0);
        }
    }
}

TEST(AudioPath, LongBlocksAllocateOnlyTheirSubBlock) {
    PluginLibrary plugin;
    Stream stream(plugin);
    ASSERT_TRUE(stream.opened);
    EXPECT_LE(stream.AllocationsOver(2, 10000, 100000), 10);
}

}  // namespace
