// SPDX-License-Identifier: ISC
#include "host/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include "abi/DelayGeometry.h"
#include "abi/ParameterTable.h"
#include "host/Errors.h"
#include "host/Lv2PresetExport.h"
#include "host/Pipeline.h"
#include "version/Version.h"

namespace host {

namespace {
// Usage errors exit with 2, as with most command-line tools; failures of a run exit with 1.
constexpr int kUsageExit = 2;
constexpr const char* kPlaces =
    "FILE.ini#SECTION, FILE.xml, FILE.xml#ELEMENT or a registry key (HKCU\\..., HKLM\\...)";

std::string NumberText(double value) {
    std::ostringstream text;
    text << std::setprecision(10) << value;
    return text.str();
}

// Numbers in decimal only, checked against [low, high] before CLI11 converts them: CLI11 reads
// a leading 0 as octal ("050" would be 40) and takes "nan" and "inf", which pass any range
// check. A whole number is handed on without its leading zeros.
CLI::Validator Decimal(double low, double high, bool whole) {
    const std::string range = NumberText(low) + " to " + NumberText(high);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const char* begin = text.data();
            const char* end = text.data() + text.size();
            if (begin != end && *begin == '+') ++begin;
            double value = 0;
            bool number = false;
            if (whole) {
                long long integer = 0;
                const auto [stop, error] = std::from_chars(begin, end, integer, 10);
                number = stop == end && begin != end && error == std::errc();
                value = static_cast<double>(integer);
                if (error == std::errc::result_out_of_range) {
                    return "'" + text + "' is out of range: give " + range;
                }
            } else {
                const auto [stop, error] =
                    std::from_chars(begin, end, value, std::chars_format::general);
                number =
                    stop == end && begin != end && error == std::errc() && std::isfinite(value);
                if (stop == end && begin != end && error == std::errc::result_out_of_range) {
                    return "'" + text + "' is out of range: give " + range;
                }
            }
            if (!number) {
                return "'" + text + "' is not " + (whole ? "a whole number" : "a decimal number") +
                       "; give " + range;
            }
            if (!(value >= low && value <= high)) {
                return "'" + text + "' is out of range: give " + range;
            }
            if (whole) text = std::to_string(static_cast<long long>(value));
            return std::string();
        },
        (whole ? "INT " : "NUMBER ") + range);
}

// The preset options a command takes, gathered while CLI11 parses and turned into a source
// afterwards.
struct PresetOptions {
    std::string iniFile;
    std::string section;
    std::string registryKey;
    std::string xmlFile;
    std::string location;  // --from, or a command's SOURCE
    ValuesPreset values;
    bool anyValue = false;

    PresetSource Source() const {
        if (!section.empty() && iniFile.empty() && xmlFile.empty()) {
            throw CLI::ValidationError("--section", "needs --preset or --preset-xml");
        }
        if (!iniFile.empty() && section.empty()) {
            throw CLI::ValidationError("--preset", "needs --section NAME");
        }
        try {
            if (!iniFile.empty()) return IniPreset{iniFile, section};
            if (!xmlFile.empty()) return XmlPreset{xmlFile, section};
            if (!registryKey.empty()) return ParseRegistryKey(registryKey);
            if (!location.empty()) return ParseLocation(location);
        } catch (const HostError& error) {
            throw CLI::ValidationError(error.what());
        }
        if (anyValue) return values;
        return std::monostate{};
    }
};

// Adds the ways of naming a preset to `command`; they exclude each other.
void AddPresetOptions(CLI::App& command, PresetOptions& options, CLI::Option* location) {
    CLI::Option* ini = command.add_option("--preset", options.iniFile, "INI file of the preset");
    CLI::Option* section = command.add_option(
        "--section", options.section, "Section of the INI file, or element of the XML file");
    CLI::Option* registry =
        command.add_option("--registry", options.registryKey,
                           "Registry key of the preset, e.g. 'HKCU\\Software\\Vibrato\\Slow'");
    CLI::Option* xml =
        command.add_option("--preset-xml", options.xmlFile, "XML file of the preset");
    // --rate, --mix and --depth: each named by its parameter's symbol and checked against its
    // range in the musician's units.
    const auto value = [&](const vibrato::ParameterRow& row, auto& field, const std::string& what,
                           const std::string& after = "") {
        using Value = typename std::remove_reference_t<decltype(field)>::value_type;
        return command
            .add_option_function<Value>(
                "--" + std::string(row.symbol),
                [&options, &field](const Value& given) {
                    field = given;
                    options.anyValue = true;
                },
                what + ", " + NumberText(row.min) + " to " + NumberText(row.max) + after)
            ->transform(Decimal(row.min, row.max, vibrato::StoresWholeValues(row)));
    };
    const std::string depthSwing = " (" + NumberText(vibrato::DepthMs(vibrato::kMinDepth)) +
                                   " to " + NumberText(vibrato::DepthMs(vibrato::kMaxDepth)) +
                                   " ms of delay swing)";
    std::vector<CLI::Option*> values = {
        value(vibrato::kRate, options.values.rateHz, "LFO rate in Hz"),
        value(vibrato::kMix, options.values.mixPercent, "Wet share in percent"),
        value(vibrato::kDepth, options.values.depth, "Depth", depthSwing),
    };
    std::vector<CLI::Option*> places = {ini, registry, xml};
    if (location != nullptr) places.push_back(location);
    for (CLI::Option* place : places) {
        for (CLI::Option* other : places) {
            if (other != place) place->excludes(other);
        }
        for (CLI::Option* given : values) place->excludes(given);
    }
    section->excludes(registry);
    if (location != nullptr) section->excludes(location);
}

void AddProcess(CLI::App& app, CommandLine& line, PresetOptions& preset) {
    CLI::App* process = app.add_subcommand(
        "process", "Apply the vibrato to an audio file (IN OUT), or to several (IN... -o DIR)");
    ProcessOptions& options = line.process;
    process
        ->add_option("FILES", options.inputs,
                     "IN OUT: input (any format libsndfile reads) and output file; with -o DIR, "
                     "every FILE is an input")
        ->required();
    process->add_option("-o,--output-folder", options.outputFolder,
                        "Write each input's result under its own name into this folder");
    process
        ->add_option("-j,--jobs", options.jobs, "Files processed at once (default: one per core)")
        ->transform(Decimal(1, kMaxJobs, true));
    process->add_option(
        "--format", options.format.container,
        "Output container (default: from OUT's extension, else the input's): " + ContainerNames());
    process->add_option("--encoding", options.format.encoding,
                        "Output sample encoding (default: the input's where the container holds "
                        "it): " +
                            EncodingNames());
    process
        ->add_option_function<double>(
            "--compression", [&options](double level) { options.format.compression = level; },
            "Compression level for FLAC, Ogg, Opus and MP3, 0 (fastest, largest) to 1 "
            "(smallest; FLAC level 8)")
        ->transform(Decimal(0.0, 1.0, false));
    process->add_flag("--dither", options.format.dither,
                      "Add TPDF dither before rounding to an integer encoding (default: round to "
                      "the nearest step, no noise: a dry-only pass gives a 16-bit file back bit "
                      "for bit)");
    process
        ->add_option("--channel-threads", options.channelThreads,
                     "Audio threads per file, each running its own plug-in instance over its share "
                     "of the channels (default: one per channel while cores are free, one for "
                     "another plug-in; the output is the same)")
        ->transform(Decimal(1, vibrato::kMaxChannels, true));
    process->add_option("--block", options.blockFrames, "Frames per processing block")
        ->transform(Decimal(1, kMaxHostBlockFrames, true))
        ->capture_default_str();
    process->add_flag("--tail,!--no-tail", options.tail,
                      "Append silence as long as the longest delay (default: on)");
    process->add_flag("-q,--quiet", options.quiet, "No progress bar and no summary");
    AddPresetOptions(*process, preset, nullptr);
    process->callback([&line, &preset] {
        ProcessOptions& chosen = line.process;
        if (chosen.outputFolder.empty()) {
            if (chosen.inputs.size() != 2) {
                throw CLI::ValidationError(
                    "FILES", "give IN OUT for one file, or IN... -o DIR for several (got " +
                                 std::to_string(chosen.inputs.size()) +
                                 (chosen.inputs.size() == 1 ? " name)" : " names)"));
            }
            chosen.input = chosen.inputs[0];
            chosen.output = chosen.inputs[1];
            chosen.inputs.clear();
        }
        line.command = Command::Process;
        line.source = preset.Source();
    });
}

void AddPreset(CLI::App& app, CommandLine& line, PresetOptions& save, PresetOptions& show,
               std::string& target) {
    CLI::App* presets = app.add_subcommand("preset", "Save or show a preset");
    presets->require_subcommand(1);
    const std::string places = kPlaces;

    CLI::App* saving = presets->add_subcommand("save", "Store a preset");
    saving->add_option("TARGET", target, "Where to store it: " + places)->required();
    AddPresetOptions(*saving, save,
                     saving->add_option("--from", save.location, "Preset to copy (as TARGET)"));
    saving->callback([&line, &save, &target] {
        line.command = Command::PresetSave;
        line.source = save.Source();
        try {
            line.target = ParseLocation(target);
        } catch (const HostError& error) {
            throw CLI::ValidationError("TARGET", error.what());
        }
    });

    CLI::App* showing = presets->add_subcommand("show", "Show a preset as the plug-in reads it");
    AddPresetOptions(*showing, show,
                     showing->add_option("SOURCE", show.location, "The preset: " + places));
    showing->callback([&line, &show] {
        line.command = Command::PresetShow;
        line.source = show.Source();
    });

    AddPresetExportLv2(*presets, line);
}

void AddSettings(CLI::App& app, CommandLine& line, PresetOptions& preset, std::string& target) {
    CLI::App* settings =
        app.add_subcommand("settings", "Open the plug-in's settings window in the terminal");
    AddPresetOptions(*settings, preset, nullptr);
    CLI::Option* save = settings->add_option(
        "--save", target, std::string("Save the preset there after each change: ") + kPlaces);
    settings
        ->add_flag("--print", line.settings.print,
                   "Print the window once as text and exit (needs no terminal)")
        ->excludes(save);
    settings->callback([&line, &preset, &target] {
        line.command = Command::Settings;
        line.source = preset.Source();
        if (target.empty()) return;
        try {
            line.target = ParseLocation(target);
        } catch (const HostError& error) {
            throw CLI::ValidationError("--save", error.what());
        }
    });
}
}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    PresetOptions processPreset, savePreset, showPreset, settingsPreset;
    std::string target, settingsTarget;
    CLI::App app("Applies the vibrato plug-in to audio files.", "vibrato-host");
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("vibrato-host ") + VIBRATO_VERSION_STRING,
                         "Show the version of vibrato-host and exit");
    // Options of the program itself (--plugin) may also follow the command.
    app.fallthrough();
    app.add_option("--plugin", line.pluginPath,
                   "Plug-in library to load (default: Plugin.so beside vibrato-host, or in "
                   "../lib/vibrato when installed)");
    app.add_subcommand("info", "Show the plug-in's name, vendor and version")->callback([&line] {
        line.command = Command::Info;
    });
    AddProcess(app, line, processPreset);
    AddPreset(app, line, savePreset, showPreset, target);
    AddSettings(app, line, settingsPreset, settingsTarget);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Without a command, CLI11 says only that one is required, even when the reason is a
        // word it did not know.
        const std::vector<std::string> unknown = app.remaining();
        if (app.get_subcommands().empty() && !unknown.empty() && error.get_exit_code() != 0) {
            const std::string& word = unknown.front();
            if (word.starts_with("-")) {
                std::fprintf(stderr, "vibrato-host: unknown option %s\n", word.c_str());
            } else {
                std::fprintf(stderr,
                             "vibrato-host: unknown command '%s'; the commands are info, process, "
                             "preset and settings\n",
                             word.c_str());
            }
            std::fprintf(stderr, "Run with --help for more information.\n");
            return {std::nullopt, kUsageExit};
        }
        // A word that a command did not take: named with the command it was given to.
        std::vector<std::string> extra = app.remaining();
        std::string command = "vibrato-host";
        for (const CLI::App* chosen = &app; !chosen->get_subcommands().empty();) {
            chosen = chosen->get_subcommands().front();
            command += " " + chosen->get_name();
            const std::vector<std::string> own = chosen->remaining();
            extra.insert(extra.begin(), own.begin(), own.end());
        }
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::ExtrasError) &&
            !extra.empty()) {
            const std::string& word = extra.front();
            std::fprintf(stderr, "%s: %s %s\nRun %s --help for more information.\n",
                         command.c_str(),
                         word.starts_with("-") ? "unknown option" : "unexpected argument",
                         word.c_str(), command.c_str());
            return {std::nullopt, kUsageExit};
        }
        // CLI11's "--rate: At Most 1 required but received 2" for an option given twice.
        if (const std::string text = error.what();
            dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
            text.find(": At Most 1 required") != std::string::npos) {
            const std::string option = text.substr(0, text.find(':'));
            std::fprintf(stderr,
                         "%s: %s is given more than once; give it once\nRun %s --help for more "
                         "information.\n",
                         command.c_str(), option.c_str(), command.c_str());
            return {std::nullopt, kUsageExit};
        }
        const int code = app.exit(error);
        return {std::nullopt, code == 0 ? 0 : kUsageExit};
    }
    return {line, 0};
}

}  // namespace host
