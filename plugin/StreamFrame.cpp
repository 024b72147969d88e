// SPDX-License-Identifier: ISC
#include "plugin/StreamFrame.h"

#include <new>
#include <vector>

#include "dsp/Vibrato.h"
#include "plugin/Record.h"

namespace vibrato {

namespace {
bool IsOpen(const EffectSettings& settings) {
    return settings.history[0] != nullptr;
}

// What ProcessStream needs to be safe: open buffers, a callback, a frame count the processor
// accepts after slicing and no more channels than history slots.
bool CanProcess(const StreamBlock& block, const EffectSettings& settings) {
    return IsOpen(settings) && settings.readCallback != nullptr && block.frameCount >= 0 &&
           block.channels.size() <= static_cast<size_t>(kMaxChannels);
}

// Marks the record's sub-block busy for one long call. A callback that starts another long call
// on the same record would have it rewrite the sub-block under the outer call: that call is
// refused instead.
class SubBlockClaim {
  public:
    explicit SubBlockClaim(RecordStorage& storage) : storage_(storage) {
        claimed_ = !storage_.subBlockInUse;
        storage_.subBlockInUse = true;
    }
    ~SubBlockClaim() {
        if (claimed_) storage_.subBlockInUse = false;
    }
    SubBlockClaim(const SubBlockClaim&) = delete;
    SubBlockClaim& operator=(const SubBlockClaim&) = delete;
    bool claimed() const { return claimed_; }

  private:
    RecordStorage& storage_;
    bool claimed_;
};

// Sets the sub-block's entries to the host's, advanced by `first` frames. The host's list is read
// as it is now, never beyond its own size: a callback may have changed the sub-block's list (or,
// through its context, the host's own). Fails when the host's block can no longer be processed,
// or when a callback replaced the sub-block's storage and it cannot get its capacity back.
bool AimSubBlock(StreamBlock& slice, const StreamBlock& block, int32_t first) {
    const size_t count = block.channels.size();
    if (count > static_cast<size_t>(kMaxChannels)) return false;
    if (slice.channels.capacity() < static_cast<size_t>(kMaxChannels)) {
        // Only after a callback swapped or shrank the sub-block's vector.
        try {
            slice.channels.reserve(kMaxChannels);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    slice.channels.resize(count);
    for (size_t i = 0; i < count; ++i) slice.channels[i] = block.channels[i] + first;
    return true;
}

uint32_t Finish(StreamBlock& block, uint32_t framesRead) {
    block.framesRead = framesRead;
    return framesRead;
}

// A block longer than the processor takes goes through in slices that address the host's own
// buffers; one sub-block serves every slice, and its framesRead carries the previous slice's
// result. Not inlined: the usual short block then keeps no registers for it.
[[gnu::noinline]] uint32_t PullInSlices(StreamBlock* block, EffectSettings& settings,
                                        uint32_t (*processSlice)(StreamBlock*, EffectSettings*)) {
    const int32_t frames = block->frameCount;
    RecordStorage& storage = StorageOf(settings);
    const SubBlockClaim claim(storage);
    if (!claim.claimed()) return Finish(*block, 0);
    StreamBlock& slice = storage.subBlock;
    slice.hostFlag = 0;
    slice.framesRead = 0;
    slice.hostData = 0;
    // A slice that cannot be aimed counts as one that delivered nothing: the call ends there.
    const auto sliceAt = [&](int32_t first, int32_t length) -> uint32_t {
        if (!AimSubBlock(slice, *block, first)) return 0;
        slice.frameCount = length;
        return processSlice(&slice, &settings);
    };
    const int32_t fullSlices = frames / kMaxSliceFrames;
    for (int32_t k = 0; k < fullSlices; ++k) {
        const uint32_t delivered = sliceAt(k * kMaxSliceFrames, kMaxSliceFrames);
        if (delivered < static_cast<uint32_t>(kMaxSliceFrames)) {
            return Finish(*block, static_cast<uint32_t>(k * kMaxSliceFrames) + delivered);
        }
    }
    const int32_t remainder = frames % kMaxSliceFrames;
    if (remainder == 0) return Finish(*block, static_cast<uint32_t>(frames));
    const uint32_t delivered = sliceAt(fullSlices * kMaxSliceFrames, remainder);
    if (delivered < static_cast<uint32_t>(remainder)) {
        return Finish(*block, static_cast<uint32_t>(fullSlices * kMaxSliceFrames) + delivered);
    }
    return Finish(*block, static_cast<uint32_t>(frames));
}

}  // namespace

int OpenRecordStream(EffectSettings& settings, const StreamFormat& format) {
    CloseRecordStream(settings);
    if (!SampleRateFits(format.sampleRate)) return 1;
    if (!AllocateHistory(settings)) return 1;
    ChannelList& subChannels = StorageOf(settings).subBlock.channels;
    try {
        subChannels.reserve(kMaxChannels);
    } catch (const std::bad_alloc&) {
        ReleaseHistory(settings);
        return 1;
    }
    settings.lfoPhase = 0.0;
    settings.sampleRate = format.sampleRate;
    settings.framesProcessed = 0;
    return 0;
}

int SetRecordCallback(StreamReadCallback callback, intptr_t context, EffectSettings& settings) {
    settings.readCallback = callback;
    settings.callbackContext = context;
    return 1;
}

int CloseRecordStream(EffectSettings& settings) {
    ReleaseHistory(settings);
    return 1;
}

uint32_t PullAndProcess(StreamBlock* block, EffectSettings& settings,
                        uint32_t (*processSlice)(StreamBlock*, EffectSettings*)) {
    if (block == nullptr) return 0;
    if (!CanProcess(*block, settings)) return Finish(*block, 0);

    const int32_t frames = block->frameCount;
    if (frames > kMaxSliceFrames) return PullInSlices(block, settings, processSlice);
    const uint32_t delivered = settings.readCallback(settings.callbackContext, block);
    // The processor runs over every frame asked for, whatever the callback delivered, on the
    // block as the callback left it. Only the frames asked for are known to fit the buffers (a
    // slice's end is where the next slice starts), so a callback that enlarged the block gets it
    // back unprocessed rather than have samples beyond them read and written.
    if (block->frameCount <= frames && CanProcess(*block, settings)) {
        ProcessBlock(*block, settings);
    }
    return Finish(*block, delivered);
}

}  // namespace vibrato
