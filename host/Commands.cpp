// SPDX-License-Identifier: ISC
#include "host/Commands.h"

#include <cstdio>
#include <string>

#include "host/AudioFiles.h"
#include "host/Batch.h"
#include "host/Errors.h"
#include "host/PluginLibrary.h"
#include "host/PresetPlaces.h"
#include "host/ProcessFile.h"
#include "host/StoredValues.h"

namespace host {

namespace {

std::string VersionText(uint32_t version) {
    return std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF);
}

double Seconds(int64_t frames, int32_t sampleRate) {
    return static_cast<double>(frames) / sampleRate;
}

void PrintSummary(const CommandLine& line, const FileResult& file,
                  const ParameterView& parameters) {
    const ProcessOptions& options = line.process;
    const PipelineResult& result = file.pipeline;
    const int64_t tail = result.outputFrames - result.inputFrames;
    std::printf("%s: %lld frames (%.2f s) + %lld frames of tail, %d channels, %d Hz, %s\n",
                options.output.c_str(), static_cast<long long>(result.inputFrames),
                Seconds(result.inputFrames, file.input.samplerate), static_cast<long long>(tail),
                file.input.channels, file.input.samplerate, FormatName(file.format).c_str());
    std::printf("%s from %s, blocks of %d frames\n", ParametersText(parameters).c_str(),
                DescribeSource(line.source).c_str(), options.blockFrames);
}
}  // namespace

int RunInfo(const CommandLine& line) {
    PluginLibrary library(ChosenPluginPath(line.pluginPath));
    const PluginDescription description = Describe(library);
    std::printf("name:    %s\nvendor:  %s\nversion: %s\nlibrary: %s\n", description.name.c_str(),
                description.vendor.c_str(), VersionText(description.version).c_str(),
                library.path().c_str());
    return 0;
}

int RunProcess(const CommandLine& line) {
    const ProcessOptions& options = line.process;
    PluginLibrary library(ChosenPluginPath(line.pluginPath));
    Describe(library);
    const OwnedRecord preset = LoadRecord(library, line.source);
    if (!options.outputFolder.empty()) return RunBatch(library, *preset, line);

    const FileResult file =
        ProcessFile(library, preset.get(), options, options.input, options.output, nullptr, 1);
    if (!file.warning.empty()) Warn(file.warning);
    if (!options.quiet) PrintSummary(line, file, ViewParameters(*preset));
    return 0;
}

int RunPresetSave(const CommandLine& line) {
    PluginLibrary library(ChosenPluginPath(line.pluginPath));
    Describe(library);
    const OwnedRecord record = LoadRecord(library, line.source);
    SaveRecord(library, *record, line.target);
    std::printf("saved to %s: %s\n", DescribeSource(line.target).c_str(),
                ParametersText(ViewParameters(*record)).c_str());
    return 0;
}

int RunPresetShow(const CommandLine& line) {
    PluginLibrary library(ChosenPluginPath(line.pluginPath));
    Describe(library);
    const ParameterView parameters = ViewParameters(*LoadRecord(library, line.source));
    std::printf("rate:  %g Hz\nmix:   %g %% wet\ndepth: %d (%.2f ms)\n", parameters.rateHz,
                parameters.wetPercent, parameters.depth, parameters.depthMs);
    for (const std::string& problem : StoredValueProblems(line.source, parameters)) {
        Warn(problem);
    }
    return 0;
}

}  // namespace host
