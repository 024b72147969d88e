// SPDX-License-Identifier: ISC
// The plug-in driven as a validating host drives it: many instances at many sample rates, every
// block size from 1 to 10000 in random order, parameters changed between blocks, streams
// reopened, copies made and freed. The sanitizer build runs the same test for memory errors and
// leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "support/LoadedPlugin.h"

namespace {

using testing_support::EntryPoints;
using testing_support::LoadedPlugin;

// A deterministic test signal: the same frames whatever blocks they are asked for in. One period
// of a few thousand frames, precomputed, so that the host's side costs little next to the effect.
struct Signal {
    static constexpr int kPeriod = 7919;
    int64_t position = 0;

    static const std::vector<float>& Table() {
        static const std::vector<float> table = [] {
            std::vector<float> values(kPeriod * 8);
            for (int t = 0; t < kPeriod; ++t)
                for (int c = 0; c < 8; ++c)
                    values[t * 8 + c] = static_cast<float>(0.5 * std::sin(t * 0.01 * (c + 1)) +
                                                           0.25 * std::sin(t * 0.173));
            return values;
        }();
        return table;
    }

    static uint32_t Read(intptr_t context, StreamBlock* block) {
        auto& self = *reinterpret_cast<Signal*>(context);
        const std::vector<float>& table = Table();
        for (int32_t i = 0; i < block->frameCount; ++i) {
            const size_t row = static_cast<size_t>((self.position + i) % kPeriod) * 8;
            for (size_t c = 0; c < block->channels.size(); ++c)
                block->channels[c][i] = table[row + c];
        }
        self.position += block->frameCount;
        return static_cast<uint32_t>(block->frameCount);
    }
};

class Instance {
  public:
    Instance(const EntryPoints& api, int channels) : api_(api), channels_(channels) {
        EXPECT_EQ(1, api_.initialize(L"/nonexistent.ini", L"Vibrato", nullptr, &record_));
    }
    ~Instance() {
        api_.closeStream(record_);
        api_.free(record_);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    EffectSettings* Record() const { return record_; }

    int Open(int32_t rate) {
        signal_ = Signal{};
        const StreamFormat format{0, rate};
        const int result = api_.openStream(record_, &format);
        api_.setStreamCallBack(&Signal::Read, reinterpret_cast<intptr_t>(&signal_), record_);
        return result;
    }

    // Pulls `frames` frames and appends them to `output` (channel-interleaved).
    uint32_t Pull(int32_t frames, std::vector<float>* output = nullptr) {
        buffers_.resize(channels_);
        StreamBlock block{0, {}, frames, 0, 0};
        for (auto& buffer : buffers_) {
            buffer.assign(static_cast<size_t>(frames), 0.0f);
            block.channels.push_back(buffer.data());
        }
        const uint32_t delivered = api_.processStream(&block, record_);
        if (output != nullptr) {
            for (int32_t i = 0; i < frames; ++i)
                for (const auto& buffer : buffers_) output->push_back(buffer[i]);
        }
        return delivered;
    }

    bool AllFinite() const {
        for (const auto& buffer : buffers_)
            for (float sample : buffer)
                if (!std::isfinite(sample)) return false;
        return true;
    }

  private:
    const EntryPoints& api_;
    int channels_;
    EffectSettings* record_ = nullptr;
    Signal signal_;
    std::vector<std::vector<float>> buffers_;
};

class HostStress : public ::testing::Test {
  protected:
    LoadedPlugin plugin;
    const EntryPoints& api = plugin.api();
    std::mt19937 random{20261222};
};

// How a stream is cut into blocks does not change a single output bit: the history and the phase
// carry across blocks. Blocks of every size from 1 to 10000, in random order, against 4096.
TEST_F(HostStress, EveryBlockSizeInRandomOrderGivesTheSameOutputAsFixedBlocks) {
    std::vector<int32_t> sizes(10000);
    std::iota(sizes.begin(), sizes.end(), 1);
    std::shuffle(sizes.begin(), sizes.end(), random);
    const int64_t total = std::accumulate(sizes.begin(), sizes.end(), int64_t{0});

    struct Setting {
        int channels;
        int32_t rate;
        double frequency, dryLevel;
        int32_t depth;
    };
    const Setting settings[] = {{1, 8000, 0.1, 0.0, 100},
                                {2, 44100, 5.0, 0.5, 50},
                                {8, 48000, 10.0, 0.3, 1},
                                {3, 352800, 7.3, 0.0, 100}};
    size_t next = 0;
    for (const Setting& s : settings) {
        Instance cut(api, s.channels), fixed(api, s.channels);
        for (Instance* instance : {&cut, &fixed}) {
            instance->Record()->frequency = s.frequency;
            instance->Record()->dryLevel = s.dryLevel;
            instance->Record()->depth = s.depth;
            ASSERT_EQ(0, instance->Open(s.rate));
        }
        // A quarter of the sizes per setting keeps the run short; together they cover all.
        // The two outputs are compared as they come, frame by frame, in bounded memory.
        const int64_t frames = total / 4;
        std::vector<float> cutPending, fixedPending;
        int64_t cutFrames = 0, fixedFrames = 0, compared = 0;
        while (cutFrames < frames && next < sizes.size()) {
            const int32_t size = sizes[next++];
            ASSERT_EQ(static_cast<uint32_t>(size), cut.Pull(size, &cutPending));
            cutFrames += size;
            while (fixedFrames < cutFrames) {
                fixedFrames += fixed.Pull(4096, &fixedPending);
            }
            const size_t common = cutPending.size();
            ASSERT_TRUE(std::equal(cutPending.begin(), cutPending.end(), fixedPending.begin()))
                << s.channels << " channels at " << s.rate << " Hz, within samples " << compared
                << " to " << compared + static_cast<int64_t>(common);
            compared += static_cast<int64_t>(common);
            fixedPending.erase(fixedPending.begin(), fixedPending.begin() + common);
            cutPending.clear();
        }
        // The fixed instance ran ahead by less than a block; bring the cut one level with it.
        if (fixedFrames > cutFrames) {
            cut.Pull(static_cast<int32_t>(fixedFrames - cutFrames));
        }
        EXPECT_EQ(cut.Record()->lfoPhase, fixed.Record()->lfoPhase);
    }
}

// Chaos between blocks: parameters anywhere in (and beyond) their ranges, reopened streams at
// valid and invalid rates, copies made and freed, block sizes and channel counts at random.
TEST_F(HostStress, ParametersStreamsAndCopiesChangingBetweenBlocks) {
    const int32_t rates[] = {8000,   11025,  22050,  44100,  48000, 88200,  96000,
                             176400, 192000, 352800, 384000, 0,     -48000, 1000000};
    std::vector<std::unique_ptr<Instance>> instances;
    for (int channels = 1; channels <= 8; ++channels)
        instances.push_back(std::make_unique<Instance>(api, channels));
    std::vector<bool> open(instances.size(), false);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(instances.size()) - 1);
    std::uniform_int_distribution<int32_t> blockSize(1, 10000);

    for (int step = 0; step < 1500; ++step) {
        const int i = pick(random);
        Instance& instance = *instances[i];
        EffectSettings* record = instance.Record();
        switch (random() % 6) {
            case 0: {
                const int32_t rate = rates[random() % std::size(rates)];
                const int result = instance.Open(rate);
                open[i] = result == 0;
                EXPECT_EQ(rate > 0 && rate <= 352800, open[i]) << rate;
                break;
            }
            case 1:
                record->frequency = std::uniform_real_distribution<double>(-1.0, 20.0)(random);
                record->dryLevel = std::uniform_real_distribution<double>(-0.5, 1.5)(random);
                record->depth = std::uniform_int_distribution<int32_t>(-10, 200)(random);
                break;
            case 2: {
                EffectSettings* copy = nullptr;
                ASSERT_EQ(1, api.copySettings(&copy, record));
                EXPECT_EQ(nullptr, copy->history[0]);
                EXPECT_EQ(record->depth, copy->depth);
                api.free(copy);
                break;
            }
            default: {
                const int32_t frames = blockSize(random);
                const uint32_t delivered = instance.Pull(frames);
                EXPECT_EQ(open[i] ? static_cast<uint32_t>(frames) : 0u, delivered);
                EXPECT_TRUE(instance.AllFinite()) << "step " << step;
                break;
            }
        }
    }
}

}  // namespace
