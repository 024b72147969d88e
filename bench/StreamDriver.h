// SPDX-License-Identifier: ISC
// One open stream on Plugin.so, driven as a host drives it, with a read callback that only
// reports the block as delivered: the buffers keep what the last block left in them, so the
// measured work is the plug-in's alone. The buffers start as a sine, and the effect at its default
// settings (wet only) neither grows nor decays it enough to reach denormals.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/support/LoadedPlugin.h"

class StreamDriver {
  public:
    StreamDriver(const testing_support::EntryPoints& plugin, int channels, int32_t blockFrames)
        : plugin_(plugin),
          samples_(static_cast<size_t>(channels) * static_cast<size_t>(blockFrames)) {
        for (size_t i = 0; i < samples_.size(); ++i)
            samples_[i] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
        if (plugin_.initialize(nullptr, L"Vibrato", nullptr, &record_) != 1)
            throw std::runtime_error("Initialize failed");
        const StreamFormat format{0, 44100};
        if (plugin_.openStream(record_, &format) != 0)
            throw std::runtime_error("OpenStream failed");
        plugin_.setStreamCallBack(&Delivered, 0, record_);
        block_.hostFlag = 0;
        for (int k = 0; k < channels; ++k)
            block_.channels.push_back(samples_.data() +
                                      static_cast<size_t>(k) * static_cast<size_t>(blockFrames));
        block_.frameCount = blockFrames;
        block_.framesRead = 0;
        block_.hostData = 0;
    }
    ~StreamDriver() {
        plugin_.closeStream(record_);
        plugin_.free(record_);
    }
    StreamDriver(const StreamDriver&) = delete;
    StreamDriver& operator=(const StreamDriver&) = delete;

    uint32_t Process() { return plugin_.processStream(&block_, record_); }

    // False when the feedback through the buffers has gone anywhere a benchmark should not go.
    bool OutputIsSane() const {
        for (float sample : samples_) {
            if (!std::isfinite(sample) || std::fabs(sample) > 4.0f) return false;
        }
        return true;
    }

  private:
    static uint32_t Delivered(intptr_t, StreamBlock* block) {
        return static_cast<uint32_t>(block->frameCount);
    }

    const testing_support::EntryPoints& plugin_;
    std::vector<float> samples_;
    EffectSettings* record_ = nullptr;
    StreamBlock block_;
};
