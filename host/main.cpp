// SPDX-License-Identifier: ISC
// vibrato-host: applies the vibrato plug-in to audio files from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/Errors.h"
#include "host/Lv2PresetExport.h"

namespace {

int Run(const host::CommandLine& line) {
    try {
        switch (line.command) {
            case host::Command::Info:
                return host::RunInfo(line);
            case host::Command::Process:
                return host::RunProcess(line);
            case host::Command::PresetSave:
                return host::RunPresetSave(line);
            case host::Command::PresetShow:
                return host::RunPresetShow(line);
            case host::Command::PresetExportLv2:
                return host::RunPresetExportLv2(line);
            case host::Command::Settings:
                return host::RunSettings(line);
        }
    } catch (const host::HostError& error) {
        std::fprintf(stderr, "vibrato-host: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vibrato-host: unexpected failure: %s\n", error.what());
    }
    return 1;
}

// What a command printed counts only once it has reached standard output: a full disk or a closed
// pipe there fails the command, as any other failed write does.
int WithOutputWritten(int exitCode) {
    errno = 0;
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        const int error = errno;
        std::fprintf(stderr, "vibrato-host: cannot write to standard output: %s\n",
                     error != 0 ? std::strerror(error) : "the write failed");
        return 1;
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const host::ParseOutcome parsed = host::ParseCommandLine(argc, argv);
    if (!parsed.commandLine) return WithOutputWritten(parsed.exitCode);
    return WithOutputWritten(Run(*parsed.commandLine));
}
