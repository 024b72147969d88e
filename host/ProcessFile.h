// SPDX-License-Identifier: ISC
// One input file through the plug-in into one output file: the work of `process`, for one file
// or for each of several.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>

#include "host/AudioFiles.h"
#include "host/CommandLine.h"
#include "host/PendingOutput.h"
#include "host/Pipeline.h"
#include "host/PluginLibrary.h"
#include "host/Progress.h"

namespace host {

struct FileResult {
    PipelineResult pipeline;
    SF_INFO input;        // the input's format, channels and rate
    int format;           // the format written
    std::string warning;  // AudioInput::warning
};

// Streams `inputPath` through `record` (a closed record of `library`, which opens and closes a
// stream on it) into `outputPath`, which is replaced only when everything worked. The channels
// may be shared out over copies of `record`, one audio thread each (ChannelLanes). Progress goes
// to its own bar, or to `overall` when that is given. `filesAtOnce` files (a batch's workers) run
// at the same time as this one. Throws HostError on any failure.
FileResult ProcessFile(const PluginLibrary& library, EffectSettings* record,
                       const ProcessOptions& options, const std::string& inputPath,
                       const std::string& outputPath, OverallProgress* overall, int filesAtOnce);

// ProcessFile up to the commit: the output is written and closed but still the temporary file,
// which the caller commits (PendingOutput::Commit, which waits for the disk) or drops, which
// removes it. A batch commits on another thread while the worker starts its next file.
struct WrittenFile {
    FileResult file;
    std::unique_ptr<PendingOutput> output;
};
WrittenFile WriteFile(const PluginLibrary& library, EffectSettings* record,
                      const ProcessOptions& options, const std::string& inputPath,
                      const std::string& outputPath, OverallProgress* overall, int filesAtOnce);

// How many records, each on its own audio thread, process a file of `channels` channels:
// `requested` (clamped to the channels) when it is above 0; otherwise one per channel while
// cores are left once each of the `filesAtOnce` files has its reader, writer and first audio
// thread, so a batch that already fills the cores keeps one per file.
int ChannelLanes(int channels, int requested, int filesAtOnce, unsigned cores);

}  // namespace host
