#include "host/CommandLine.h"

#include <CLI/CLI.hpp>

#include "host/Pipeline.h"

namespace host {

namespace {
// Usage errors exit with 2, as with most command-line tools; failures of a run exit with 1.
constexpr int kUsageExit = 2;

void AddProcess(CLI::App& app, CommandLine& line) {
    CLI::App* process = app.add_subcommand("process", "Apply the vibrato to an audio file");
    process->add_option("IN", line.process.input, "Input audio file (any format libsndfile reads)")
        ->required();
    process->add_option("OUT", line.process.output, "Output file, written in the input's format")
        ->required();
    process->add_option("--block", line.process.blockFrames, "Frames per processing block")
        ->check(CLI::Range(1, kMaxBlockFrames))
        ->capture_default_str();
    process->add_flag("--tail,!--no-tail", line.process.tail,
                      "Append silence as long as the longest delay (default: on)");
    process->add_flag("-q,--quiet", line.process.quiet, "No progress bar and no summary");
    process->callback([&line] { line.command = Command::Process; });
}
}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    CLI::App app("Applies the vibrato plug-in to audio files.", "vibrato-host");
    app.require_subcommand(1);
    // Options of the program itself (--plugin) may also follow the command.
    app.fallthrough();
    app.add_option("--plugin", line.pluginPath,
                   "Plug-in library to load (default: Plugin.so beside vibrato-host)");
    app.add_subcommand("info", "Show the plug-in's name, vendor and version")->callback([&line] {
        line.command = Command::Info;
    });
    AddProcess(app, line);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return {std::nullopt, code == 0 ? 0 : kUsageExit};
    }
    return {line, 0};
}

}  // namespace host
