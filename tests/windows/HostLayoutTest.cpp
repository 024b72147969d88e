// SPDX-License-Identifier: ISC
// Stream blocks in the host's own 32-bit layout, built byte by byte as the host builds them (its
// vector's bookkeeping pointer and allocator words hold whatever the host keeps there), through
// the loaded Plugin.dll: the plug-in reads the channels through begin and end only, writes
// framesRead at offset 32 and nothing else of the host's block, and hands the callback sub-blocks
// in the same layout with the three leading words of the vector zero.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/LoadedPlugin.h"

namespace {

using testing_support::LoadedPlugin;

constexpr size_t kBlockBytes = 40;

uint32_t Word(const unsigned char* block, size_t offset) {
    uint32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
void SetWord(unsigned char* block, size_t offset, uint32_t value) {
    std::memcpy(block + offset, &value, sizeof value);
}
uint32_t Address(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// What the callback saw of each block, as raw words.
struct Seen {
    const unsigned char* hostBlock;
    std::vector<std::vector<uint32_t>> blocks;  // the ten words of each block
    std::vector<bool> wasHostBlock;
    std::vector<std::vector<float*>> channels;  // read through begin and end during the call
};

uint32_t Record(intptr_t context, StreamBlock* block) {
    auto* seen = reinterpret_cast<Seen*>(context);
    auto* bytes = reinterpret_cast<unsigned char*>(block);
    std::vector<uint32_t> words;
    for (size_t offset = 0; offset < kBlockBytes; offset += 4) words.push_back(Word(bytes, offset));
    seen->blocks.push_back(words);
    seen->wasHostBlock.push_back(bytes == seen->hostBlock);
    // Fill the channels through the layout, as the host's own code would.
    auto** begin = reinterpret_cast<float**>(static_cast<uintptr_t>(Word(bytes, 16)));
    auto** end = reinterpret_cast<float**>(static_cast<uintptr_t>(Word(bytes, 20)));
    const auto frames = static_cast<int32_t>(Word(bytes, 28));
    seen->channels.emplace_back(begin, end);
    for (float** channel = begin; channel != end; ++channel) {
        for (int32_t i = 0; i < frames; ++i) (*channel)[i] = 0.25f;
    }
    return static_cast<uint32_t>(frames);
}

class HostLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1, api.initialize(L"C:\\nonexistent\\preset.ini", L"Vibrato", nullptr, &record));
        StreamFormat format{0, 48000};
        ASSERT_EQ(0, api.openStream(record, &format));
        ASSERT_EQ(1, api.setStreamCallBack(&Record, reinterpret_cast<intptr_t>(&seen), record));
    }
    void TearDown() override {
        api.closeStream(record);
        api.free(record);
    }

    // A host block of `frames` frames over `channels` buffers, every word the plug-in must not
    // touch set to a marker.
    void BuildHostBlock(int32_t frames, std::vector<float*>& channels) {
        std::memset(block, 0xEE, sizeof block);
        block[0] = 0x5A;  // hostFlag, then three bytes of padding the host leaves as they are
        SetWord(block, 4, 0xB00C0001);  // the vector's bookkeeping pointer
        SetWord(block, 8, 0xA110C001);  // its two allocator words
        SetWord(block, 12, 0xA110C002);
        SetWord(block, 16, Address(channels.data()));
        SetWord(block, 20, Address(channels.data() + channels.size()));
        SetWord(block, 24, Address(channels.data() + channels.size()));
        SetWord(block, 28, static_cast<uint32_t>(frames));
        SetWord(block, 32, 0xFFFFFFFF);  // framesRead, set by the plug-in
        SetWord(block, 36, 0x05057A7A);  // hostData
        seen.hostBlock = block;
    }

    LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();
    EffectSettings* record = nullptr;
    Seen seen{};
    alignas(8) unsigned char block[kBlockBytes];
};

TEST_F(HostLayout, TheRecordsHaveTheHostsSizes) {
    EXPECT_EQ(40u, sizeof(StreamBlock));
    EXPECT_EQ(24u, sizeof(PlugInDescriptor));
    PlugInDescriptor descriptor{};
    descriptor.size = 24;
    EXPECT_EQ(1, api.plugInInfo(&descriptor));
}

TEST_F(HostLayout, ADirectBlockIsTheHostsOwnAndOnlyFramesReadChanges) {
    std::vector<float> left(1000), right(1000);
    std::vector<float*> channels{left.data(), right.data()};
    BuildHostBlock(1000, channels);
    unsigned char before[kBlockBytes];
    std::memcpy(before, block, sizeof block);

    EXPECT_EQ(1000u, api.processStream(reinterpret_cast<StreamBlock*>(block), record));

    ASSERT_EQ(1u, seen.blocks.size());
    EXPECT_TRUE(seen.wasHostBlock[0]);
    EXPECT_EQ(1000u, Word(block, 32));
    SetWord(before, 32, 1000);
    EXPECT_EQ(0, std::memcmp(before, block, sizeof block));
    // The processor ran over both channels alike: the output is not the input of 0.25.
    EXPECT_NE(std::vector<float>(1000, 0.25f), left);
    EXPECT_EQ(left, right);
}

TEST_F(HostLayout, SubBlocksHaveTheHostsLayoutWithZeroLeadingWords) {
    std::vector<std::vector<float>> buffers(3, std::vector<float>(10000));
    std::vector<float*> channels{buffers[0].data(), buffers[1].data(), buffers[2].data()};
    BuildHostBlock(10000, channels);

    EXPECT_EQ(10000u, api.processStream(reinterpret_cast<StreamBlock*>(block), record));
    EXPECT_EQ(10000u, Word(block, 32));

    ASSERT_EQ(3u, seen.blocks.size());
    const uint32_t lengths[] = {4096, 4096, 1808};
    uint32_t first = 0;
    for (size_t k = 0; k < seen.blocks.size(); ++k) {
        const std::vector<uint32_t>& w = seen.blocks[k];
        SCOPED_TRACE(k);
        EXPECT_FALSE(seen.wasHostBlock[k]);
        EXPECT_EQ(0u, w[0] & 0xFF);  // hostFlag
        EXPECT_EQ(0u, w[1]);         // bookkeeping pointer
        EXPECT_EQ(0u, w[2]);         // allocator words
        EXPECT_EQ(0u, w[3]);
        EXPECT_EQ(3u, (w[5] - w[4]) / 4);  // begin to end: three channels
        EXPECT_GE(w[6], w[5]);             // end of storage
        ASSERT_EQ(3u, seen.channels[k].size());
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(buffers[c].data() + first, seen.channels[k][c]);
        EXPECT_EQ(lengths[k], w[7]);                    // frameCount
        EXPECT_EQ(k == 0 ? 0u : lengths[k - 1], w[8]);  // framesRead: the previous slice's
        first += lengths[k];
    }
}

}  // namespace
