// SPDX-License-Identifier: ISC
// The entry points as a state machine: a host that calls them in any order, with any formats,
// block sizes, channel counts and callbacks that deliver less, more or nothing. The host's buffers
// end flush against an inaccessible page and are fenced by a pattern at their front, so a sample
// touched outside them either faults or shows in the fence; finite input must give finite output.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "support/LoadedPlugin.h"

namespace {

using fuzzing::Input;

constexpr size_t kPage = 4096;
constexpr float kFence = -123456.0f;

// One channel buffer of the host: `frames` floats ending exactly at a PROT_NONE page, preceded
// within its first page by a fence of known values.
class GuardedBuffer {
  public:
    explicit GuardedBuffer(size_t frames) {
        const size_t bytes = frames * sizeof(float);
        dataPages_ = (bytes + kPage - 1) / kPage;
        if (dataPages_ == 0) dataPages_ = 1;
        mapping_ =
            static_cast<uint8_t*>(mmap(nullptr, (dataPages_ + 1) * kPage, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (mapping_ == MAP_FAILED) std::abort();
        mprotect(mapping_ + dataPages_ * kPage, kPage, PROT_NONE);
        samples_ = reinterpret_cast<float*>(mapping_ + dataPages_ * kPage - bytes);
        fenceStart_ = reinterpret_cast<float*>(mapping_);
        for (float* f = fenceStart_; f < samples_; ++f) *f = kFence;
        for (size_t i = 0; i < frames; ++i) samples_[i] = 0.0f;
    }
    ~GuardedBuffer() { munmap(mapping_, (dataPages_ + 1) * kPage); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    float* Samples() const { return samples_; }
    void CheckFence() const {
        for (const float* f = fenceStart_; f < samples_; ++f)
            if (std::memcmp(f, &kFence, sizeof kFence) != 0) std::abort();
    }

  private:
    uint8_t* mapping_;
    size_t dataPages_;
    float* samples_;
    float* fenceStart_;
};

// A buffer of the callback's own, as long as any block it is handed.
const GuardedBuffer& Spare() {
    static const GuardedBuffer spare(4096);
    return spare;
}

// What the host's callback does with a block; chosen per call from the fuzz input.
struct Source {
    Input* input;
    const testing_support::EntryPoints* api = nullptr;
    EffectSettings* record = nullptr;  // the record whose ProcessStream is running
    static uint32_t Read(intptr_t context, StreamBlock* block) {
        auto& self = *reinterpret_cast<Source*>(context);
        const uint8_t change = self.input->Byte();
        const int32_t asked = block->frameCount;
        // A host may change the block it was handed: fewer frames or channels, other bookkeeping
        // fields, and it may install a callback at any time. It may also do what no host
        // should: ask for more frames than it was asked for, add channels of its own (up to
        // more than the processor takes), or swap the list for another vector.
        switch (change % 8) {
            case 0:
                block->frameCount = static_cast<int32_t>(static_cast<int64_t>(block->frameCount) *
                                                         self.input->Byte() / 255);
                break;
            case 1:
                if (!block->channels.empty()) block->channels.pop_back();
                break;
            case 2:
                block->hostFlag = self.input->Byte();
                block->framesRead = self.input->Long();
                block->hostData = static_cast<intptr_t>(self.input->Long());
                break;
            case 3:
                if (self.record != nullptr)
                    self.api->setStreamCallBack(self.input->Byte() % 2 ? nullptr : &Source::Read,
                                                context, self.record);
                break;
            case 4:
                block->frameCount += 1 + self.input->Byte();
                break;
            case 5:
                block->channels.resize(block->channels.size() + 1 + self.input->Byte() % 10,
                                       Spare().Samples());
                break;
            case 6: {
                std::vector<float*> other(self.input->Byte() % 3, Spare().Samples());
                block->channels.swap(other);
                break;
            }
            default:
                break;
        }
        const uint8_t mode = self.input->Byte() % 6;
        const auto frames = static_cast<uint32_t>(block->frameCount);
        const float value = static_cast<float>(self.input->Byte()) / 64.0f - 2.0f;
        uint32_t delivered = frames;
        switch (mode) {
            case 0:
                break;  // all of it
            case 1:
                delivered = frames / 2;
                break;  // less
            case 2:
                delivered = frames + self.input->Word();
                break;  // more than asked
            case 3:
                return 0;  // nothing, buffers untouched
            case 4:
                delivered = 0xFFFFFFFFu;
                break;  // reads as negative
            default:
                delivered = 0;
                break;  // end of input
        }
        // Only what was asked for fits the host's buffers.
        const auto filled = static_cast<uint32_t>(std::min(asked, block->frameCount));
        for (float* channel : block->channels)
            for (uint32_t i = 0; i < filled && i < delivered; ++i)
                channel[i] = value * static_cast<float>((i % 7) + 1) / 7.0f;
        return delivered;
    }
};

const testing_support::LoadedPlugin& Plugin() {
    fuzzing::MachineRoot();  // before the plug-in's start-up looks for its shared files
    static const testing_support::LoadedPlugin plugin;
    return plugin;
}

constexpr int kSlots = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const testing_support::EntryPoints& api = Plugin().api();
    Input input(data, size);
    Source source{&input};
    std::array<EffectSettings*, kSlots> records{};

    const auto release = [&](int slot) {
        if (records[slot] == nullptr) return;
        api.closeStream(records[slot]);  // the host closes before it frees
        api.free(records[slot]);
        records[slot] = nullptr;
    };

    for (int step = 0; step < 64 && !input.Done(); ++step) {
        const uint8_t op = input.Byte();
        const int slot = (op >> 4) % kSlots;
        EffectSettings*& record = records[slot];
        switch (op % 8) {
            case 0:
                release(slot);
                api.initialize(L"/nonexistent.ini", L"Vibrato", nullptr, &record);
                break;
            case 1: {
                const int from = input.Byte() % kSlots;
                if (records[from] == nullptr || from == slot) break;
                release(slot);
                api.copySettings(&record, records[from]);
                break;
            }
            case 2: {
                if (record == nullptr) break;
                static constexpr int32_t kRates[] = {8000,   44100,  48000, 96000, 192000,
                                                     352800, 384000, 0,     -1,    1};
                const uint8_t pick = input.Byte();
                const int32_t rate =
                    pick < 200 ? kRates[pick % 10] : static_cast<int32_t>(input.Long());
                const StreamFormat format{0, rate};
                api.openStream(record, &format);
                break;
            }
            case 3:
                if (record == nullptr) break;
                api.setStreamCallBack(input.Byte() % 4 == 0 ? nullptr : &Source::Read,
                                      reinterpret_cast<intptr_t>(&source), record);
                break;
            case 4: {
                if (record == nullptr) break;
                const int channels = input.Byte() % 10;
                int32_t frames = static_cast<int32_t>(input.Word() % 20001);
                if (input.Byte() % 16 == 0) frames = -frames - 1;
                const size_t length = frames > 0 ? static_cast<size_t>(frames) : 1;
                GuardedBuffer buffers[9] = {
                    GuardedBuffer(length), GuardedBuffer(length), GuardedBuffer(length),
                    GuardedBuffer(length), GuardedBuffer(length), GuardedBuffer(length),
                    GuardedBuffer(length), GuardedBuffer(length), GuardedBuffer(length)};
                StreamBlock block{input.Byte(), {}, frames, input.Long(), 0};
                for (int c = 0; c < channels; ++c) block.channels.push_back(buffers[c].Samples());
                source.api = &api;
                source.record = record;
                api.processStream(&block, record);
                for (int c = 0; c < channels; ++c) {
                    buffers[c].CheckFence();
                    for (int32_t i = 0; i < frames; ++i)
                        if (!std::isfinite(buffers[c].Samples()[i])) std::abort();
                }
                break;
            }
            case 5:
                if (record != nullptr) api.closeStream(record);
                break;
            case 6:
                release(slot);
                break;
            default:
                // The settings window may write anything representable into the parameters.
                if (record == nullptr) break;
                switch (input.Byte() % 3) {
                    case 0:
                        record->frequency = input.Double();
                        break;
                    case 1:
                        record->dryLevel = input.Double();
                        break;
                    default:
                        record->depth = static_cast<int32_t>(input.Long());
                        break;
                }
                break;
        }
    }
    for (int slot = 0; slot < kSlots; ++slot) release(slot);
    return 0;
}
