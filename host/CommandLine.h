// SPDX-License-Identifier: ISC
// The command line of vibrato-host, parsed with CLI11 into plain option records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/OutputFormat.h"
#include "host/PresetPlaces.h"

namespace host {

enum class Command { Info, Process, PresetSave, PresetShow, PresetExportLv2, Settings };

// The most files a batch processes at once: each may have two outputs pending (one being
// written, one being synced to disk), within what PendingOutput allows a process.
inline constexpr int kMaxJobs = 128;

struct ProcessOptions {
    // One file: `input` to `output`. Several (or -o): every one of `inputs` into `outputFolder`.
    std::string input;
    std::string output;
    std::vector<std::string> inputs;
    std::string outputFolder;
    int jobs = 0;  // files processed at once (at most kMaxJobs); 0: one per core
    // Records, each on its own audio thread, that share out a file's channels; 0: as many as
    // the channels and free cores allow (ChannelLanes)
    int channelThreads = 0;
    OutputFormatRequest format;
    int32_t blockFrames = 4096;
    bool tail = true;
    bool quiet = false;
};

struct Lv2ExportOptions {
    std::string place;   // the stored preset, as written on the command line
    std::string output;  // FILE.ttl, or a bundle folder
    std::string label;   // empty: from the place
};

struct SettingsOptions {
    bool print = false;  // print the window once instead of showing it in the terminal
};

struct CommandLine {
    Command command = Command::Info;
    std::string pluginPath;  // empty: Plugin.so beside the executable
    ProcessOptions process;
    SettingsOptions settings;
    Lv2ExportOptions lv2Export;
    PresetSource source;  // where process, preset save, preset show and settings take it from
    PresetSource target;  // where preset save stores it, and settings after each change
};

// The parsed command line, or the exit code when there is nothing to run (help was shown, or
// the usage was wrong and has been explained on standard error).
struct ParseOutcome {
    std::optional<CommandLine> commandLine;
    int exitCode = 0;
};
ParseOutcome ParseCommandLine(int argc, char** argv);

}  // namespace host
