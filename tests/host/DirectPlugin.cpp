// SPDX-License-Identifier: ISC
#include "tests/host/DirectPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/PluginApi.h"
#include "support/LoadedPlugin.h"

namespace hosttest {

namespace {
struct Source {
    std::vector<std::vector<float>> channels;  // input then silence, planar
    int64_t next = 0;
};

uint32_t Feed(intptr_t context, StreamBlock* block) {
    Source& source = *reinterpret_cast<Source*>(context);
    const int64_t total = static_cast<int64_t>(source.channels[0].size());
    const int64_t count = std::clamp<int64_t>(total - source.next, 0, block->frameCount);
    for (size_t c = 0; c < block->channels.size(); ++c) {
        std::fill_n(block->channels[c], block->frameCount, 0.0f);
        std::copy_n(source.channels[c].begin() + source.next, count, block->channels[c]);
    }
    source.next += count;
    return static_cast<uint32_t>(count);
}

}  // namespace

Audio ProcessDirectly(const Audio& input, int64_t silence,
                      std::optional<RecordParameters> parameters) {
    const testing_support::LoadedPlugin library(PLUGIN_PATH);
    const testing_support::EntryPoints& api = library.api();

    const int channels = input.channels;
    const int64_t frames = input.frames() + silence;
    Source source{std::vector<std::vector<float>>(channels, std::vector<float>(frames, 0.0f))};
    for (int64_t f = 0; f < input.frames(); ++f) {
        for (int c = 0; c < channels; ++c) source.channels[c][f] = input.samples[f * channels + c];
    }

    EffectSettings* record = nullptr;
    api.initialize(nullptr, nullptr, nullptr, &record);
    if (parameters) {
        record->frequency = parameters->frequency;
        record->dryLevel = parameters->dryLevel;
        record->depth = parameters->depth;
    }
    StreamFormat format{};
    format.sampleRate = input.sampleRate;
    EXPECT_EQ(api.openStream(record, &format), 0);
    api.setStreamCallBack(&Feed, reinterpret_cast<intptr_t>(&source), record);

    constexpr int32_t kBlock = 4096;
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(kBlock));
    StreamBlock block{};
    for (auto& buffer : buffers) block.channels.push_back(buffer.data());
    Audio output{channels, input.sampleRate, {}};
    output.samples.reserve(frames * channels);
    for (int64_t done = 0; done < frames;) {
        block.frameCount = kBlock;
        const uint32_t valid = api.processStream(&block, record);
        for (uint32_t f = 0; f < valid; ++f) {
            for (int c = 0; c < channels; ++c) output.samples.push_back(buffers[c][f]);
        }
        done += valid;
        if (valid < static_cast<uint32_t>(kBlock)) break;
    }
    api.closeStream(record);
    api.free(record);
    return output;
}

}  // namespace hosttest
