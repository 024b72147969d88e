// SPDX-License-Identifier: ISC
#include "host/ProcessFile.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "host/ChannelOrder.h"
#include "host/ContainerLimits.h"
#include "host/Cores.h"
#include "host/Errors.h"
#include "host/IntegerSamples.h"
#include "host/OutputFormat.h"
#include "host/PendingOutput.h"

namespace host {

int ChannelLanes(int channels, int requested, int filesAtOnce, unsigned cores) {
    if (requested > 0) return std::clamp(requested, 1, std::max(channels, 1));
    const int files = std::max(filesAtOnce, 1);
    const int spare = (static_cast<int>(cores) - 3 * files) / files;
    return std::clamp(1 + spare, 1, std::max(channels, 1));
}

namespace {

// The records that share out a file's channels: `record` itself first, then copies of it. Only
// this plug-in is known to compute each channel apart: another library given with --plugin
// shares out its channels only when --channel-threads asks it to, and one without CopySettings
// never does.
std::vector<OwnedRecord> LaneCopies(const PluginLibrary& library, const EffectSettings& record,
                                    const ProcessOptions& options, int channels, int filesAtOnce) {
    if (library.api().copySettings == nullptr) return {};
    const PluginDescription description = Describe(library);
    const bool channelsApart =
        description.name == "Vibrato" && description.vendor == "Kelvora Ltd (CY)";
    const int requested = options.channelThreads > 0 || channelsApart ? options.channelThreads : 1;
    const int lanes = ChannelLanes(channels, requested, filesAtOnce, UsableCores());
    std::vector<OwnedRecord> copies;
    for (int k = 1; k < lanes; ++k) copies.push_back(CopyOwnedRecord(library, record));
    return copies;
}

}  // namespace

WrittenFile WriteFile(const PluginLibrary& library, EffectSettings* record,
                      const ProcessOptions& options, const std::string& inputPath,
                      const std::string& outputPath, OverallProgress* overall, int filesAtOnce) {
    AudioInput input(inputPath);
    const SF_INFO& info = input.info();
    const int32_t sampleRate = info.samplerate;
    const int64_t tail = options.tail ? LongestDelayFrames(*record, sampleRate) : 0;
    const int64_t total = input.lengthKnown() ? info.frames + tail : -1;
    // Decided before anything is written: a container that cannot count the output is refused, or
    // replaced by its 64-bit form.
    const int format = FormatThatHolds(
        ChooseOutputFormat(info.format, info.channels, info.samplerate, options.format, outputPath),
        info.channels, total, outputPath);

    auto output =
        std::make_unique<PendingOutput>(outputPath, inputPath, SpecialFiles::WriteThrough);
    FileResult file{{}, info, format, input.warning()};
    {
        SndfileHandle out = OpenOutputLike(output->fd(), input, format, outputPath);
        if (options.format.compression) {
            ApplyCompression(out.get(), format, *options.format.compression, outputPath);
        }
        const std::vector<OwnedRecord> copies =
            LaneCopies(library, *record, options, info.channels, filesAtOnce);
        std::vector<EffectSettings*> lanes{record};
        for (const OwnedRecord& copy : copies) lanes.push_back(copy.get());
        std::deque<OpenedStream> streams;
        for (EffectSettings* lane : lanes) streams.emplace_back(library, lane, sampleRate);
        const PipelineSettings settings{info.channels,
                                        options.blockFrames,
                                        tail,
                                        MaxFrames(format, info.channels),
                                        output->writesThrough() ? -1 : output->fd(),
                                        OutputChannelSources(info.format, format, info.channels),
                                        IntegerBitsOf(format),
                                        options.format.dither};
        Progress progress =
            overall != nullptr ? Progress(*overall) : Progress(!options.quiet, total, sampleRate);
        file.pipeline =
            RunPipeline(library, lanes, input.handle(), out.get(), settings, progress, outputPath);
        progress.Finish(file.pipeline.outputFrames);
        // A compressed stream cut short decodes without an error, only shorter than its header
        // says.
        if (input.lengthPromised() && file.pipeline.inputFrames < info.frames) {
            throw HostError(inputPath + " is truncated: its header promises " +
                            std::to_string(info.frames) + " frames, it holds " +
                            std::to_string(file.pipeline.inputFrames) + "; use a complete copy");
        }
        errno = 0;
        if (const int error = sf_close(out.release()); error != SF_ERR_NO_ERROR) {
            const std::string disk = DiskFailure(errno);
            throw HostError("cannot write " + outputPath + ": " +
                            (disk.empty() ? SndfileReasonOf(error, sf_error_number(error)) : disk));
        }
    }
    return {file, std::move(output)};
}

FileResult ProcessFile(const PluginLibrary& library, EffectSettings* record,
                       const ProcessOptions& options, const std::string& inputPath,
                       const std::string& outputPath, OverallProgress* overall, int filesAtOnce) {
    WrittenFile written =
        WriteFile(library, record, options, inputPath, outputPath, overall, filesAtOnce);
    written.output->Commit();
    return written.file;
}

}  // namespace host
