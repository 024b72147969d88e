// SPDX-License-Identifier: ISC
// The audio pipeline of `process`: a reader thread, one audio thread per lane (the caller runs
// the first) and a writer thread, joined by bounded queues of preallocated chunks, so that
// reading, processing and writing overlap while memory stays fixed whatever the length of the
// input.
//
//   reader: file -> deinterleave -> chunk  (then the tail of silence)
//   lanes:  each lane's record runs ProcessStream over its own channels of the chunk, in blocks
//           of `blockFrames`; the read callback finds each block's input already in place
//   writer: chunk -> interleave -> file, progress, once every lane is done with the chunk
//
// The plug-in computes each channel from that channel's input and an LFO that every instance
// runs alike, so records of one preset that share out the channels give the samples one record
// gives for all of them: the lanes only spread the work over more cores.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <span>
#include <vector>

#include "host/PluginLibrary.h"
#include "host/Progress.h"

namespace host {

// The largest block the host offers: a chunk holds at least one block per channel, and the
// pipeline keeps a few chunks.
inline constexpr int32_t kMaxHostBlockFrames = 1 << 20;

struct PipelineSettings {
    int channels;
    int32_t blockFrames;  // frames per ProcessStream call, 1 to kMaxHostBlockFrames
    int64_t tailFrames;   // silence delivered after the input
    // The most frames the output's container can hold, -1 for no limit: the writer fails rather
    // than write a file whose header cannot count its audio.
    int64_t maxOutputFrames = -1;
    // The output's file descriptor when it is a regular file that is flushed to disk at the end,
    // else -1: the writer starts the disk on what it has written as it goes, so that the flush
    // finds little left to wait for.
    int writeBehindFd = -1;
    // For each channel of an output frame, the input channel it takes (see ChannelOrder.h);
    // empty: the same order.
    std::vector<int> outputChannelSources;
    // The output's integer encoding, in bits (see IntegerSamples.h), or 0: floats are written.
    int integerBits = 0;
    bool dither = false;  // TPDF dither before the rounding to integers
};

struct PipelineResult {
    int64_t inputFrames = 0;   // read from the input file
    int64_t outputFrames = 0;  // written: input and tail
};

// Runs the whole stream through `lanes`: records of one preset whose streams are open, at most
// one per channel, each taking an equal share of the channels in order. Installs the pipeline's
// own read callback on each. `in` and `out` stay the caller's. Throws HostError on a read or write
// failure, or when the plug-in reports fewer frames than the host delivered.
PipelineResult RunPipeline(const PluginLibrary& library, std::span<EffectSettings* const> lanes,
                           SNDFILE* in, SNDFILE* out, const PipelineSettings& settings,
                           Progress& progress, const std::string& outputName);

}  // namespace host
