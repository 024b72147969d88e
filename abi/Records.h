// SPDX-License-Identifier: ISC
// The records that the plug-in and a host share across the binary interface, with their layouts
// pinned below, grouped by pointer width. Plain data only: no platform header, no function.
// plugin/PluginApi.h adds the entry points; the processor and hosts that need only the records
// include this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/channels/ChannelList.h"

struct StreamBlock;

namespace vibrato {
// History slots in a record, and so the most channels a block may carry.
inline constexpr int kMaxChannels = 8;
}  // namespace vibrato

// The host's read callback. Called by ProcessStream on the thread that called it, once per block
// or slice of at most 4096 frames, with the context given to SetStreamCallBack. It fills every
// channel buffer of `block` with `block->frameCount` input samples and returns how many frames it
// delivered (0 at the end of the input). `block` is valid only during the call.
typedef uint32_t (*StreamReadCallback)(intptr_t context, StreamBlock* block);

// One block of audio, owned by whoever built it (the host, or ProcessStream for the sub-blocks it
// hands to the callback). The sample buffers always belong to the host.
struct StreamBlock {
    uint8_t hostFlag;      // passed along, never interpreted; 0 in sub-blocks
    ChannelList channels;  // one buffer per channel, at most 8, >= frameCount samples each
    int32_t frameCount;    // frames wanted
    uint32_t framesRead;   // frames delivered, set by ProcessStream
    intptr_t hostData;     // passed along, never interpreted
};

// What the host tells OpenStream about the stream. The plug-in reads only `sampleRate`.
struct StreamFormat {
    int32_t reserved;
    int32_t sampleRate;  // Hz
};

// One effect instance. Created by the plug-in with malloc (zero-filled), held by the host as an
// opaque pointer and given back through Free. Tests and tools may read it.
struct EffectSettings {
    double frequency;    // LFO rate, 0.1 to 10 Hz
    double dryLevel;     // share of the centre-delayed input, 0 to 1; the wet share is 1 - dryLevel
    int32_t depth;       // depth control value, 1 to 100
    int32_t sampleRate;  // Hz, set by OpenStream
    float* history[vibrato::kMaxChannels];  // per-channel delay history; all null while closed
    double lfoPhase;                        // LFO phase in radians at the start of the next block
    int32_t framesProcessed;                // frames processed since OpenStream, wrapping at 2^32
    StreamReadCallback readCallback;
    intptr_t callbackContext;  // handed back to readCallback
};

// The host's description record, filled by PlugInInfo.
struct PlugInDescriptor {
    uint32_t size;              // set by the host: sizeof(PlugInDescriptor)
    uint32_t reservedWord;      // 0
    const wchar_t* effectName;  // "Vibrato", valid while the library is loaded
    const wchar_t* vendorName;  // "Kelvora Ltd (CY)", valid while the library is loaded
    uint32_t version;           // 0x00050000: major version in the high 16 bits
    uint32_t typeCode;          // 2
};

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(PlugInDescriptor) == 32);
static_assert(offsetof(PlugInDescriptor, reservedWord) == 4);
static_assert(offsetof(PlugInDescriptor, effectName) == 8);
static_assert(offsetof(PlugInDescriptor, vendorName) == 16);
static_assert(offsetof(PlugInDescriptor, version) == 24);
static_assert(offsetof(PlugInDescriptor, typeCode) == 28);

static_assert(offsetof(StreamBlock, channels) == 8);
static_assert(offsetof(StreamBlock, frameCount) == 32);
static_assert(offsetof(StreamBlock, framesRead) == 36);
static_assert(offsetof(StreamBlock, hostData) == 40);
static_assert(sizeof(StreamBlock) == 48);

static_assert(offsetof(EffectSettings, dryLevel) == 8);
static_assert(offsetof(EffectSettings, depth) == 16);
static_assert(offsetof(EffectSettings, sampleRate) == 20);
static_assert(offsetof(EffectSettings, history) == 24);
static_assert(offsetof(EffectSettings, lfoPhase) == 88);
static_assert(offsetof(EffectSettings, framesProcessed) == 96);
static_assert(offsetof(EffectSettings, readCallback) == 104);
static_assert(offsetof(EffectSettings, callbackContext) == 112);
static_assert(sizeof(EffectSettings) == 120);
#else
// The host's own 32-bit layout.
static_assert(sizeof(PlugInDescriptor) == 24);
static_assert(offsetof(PlugInDescriptor, reservedWord) == 4);
static_assert(offsetof(PlugInDescriptor, effectName) == 8);
static_assert(offsetof(PlugInDescriptor, vendorName) == 12);
static_assert(offsetof(PlugInDescriptor, version) == 16);
static_assert(offsetof(PlugInDescriptor, typeCode) == 20);
#if defined(_WIN32)
// The host's vector record for the channels (ChannelList).
static_assert(sizeof(ChannelList) == 24);
static_assert(offsetof(StreamBlock, channels) == 4);
static_assert(offsetof(StreamBlock, frameCount) == 28);
static_assert(offsetof(StreamBlock, framesRead) == 32);
static_assert(offsetof(StreamBlock, hostData) == 36);
static_assert(sizeof(StreamBlock) == 40);
// Doubles aligned to 8 bytes, as the platform's compilers lay them out.
static_assert(offsetof(EffectSettings, dryLevel) == 8);
static_assert(offsetof(EffectSettings, depth) == 16);
static_assert(offsetof(EffectSettings, sampleRate) == 20);
static_assert(offsetof(EffectSettings, history) == 24);
static_assert(offsetof(EffectSettings, lfoPhase) == 56);
static_assert(offsetof(EffectSettings, framesProcessed) == 64);
static_assert(offsetof(EffectSettings, readCallback) == 68);
static_assert(offsetof(EffectSettings, callbackContext) == 72);
static_assert(sizeof(EffectSettings) == 80);
#endif
#endif
static_assert(offsetof(StreamFormat, sampleRate) == 4);
