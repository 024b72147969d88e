// SPDX-License-Identifier: ISC
#include "host/Lv2PresetExport.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "abi/ParameterUnits.h"
#include "host/Errors.h"
#include "host/PendingOutput.h"
#include "host/PluginLibrary.h"
#include "host/PresetPlaces.h"
#include "host/Text.h"
#include "lv2/Uris.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// The control values of the LV2 plug-ins that give the record's parameters back: the rate in
// hundredths of a hertz, mix and depth whole numbers.
struct ControlValues {
    double rateHz;
    long mix;
    int32_t depth;
};

ControlValues ValuesOf(const EffectSettings& record) {
    return {record.frequency, std::lround(vibrato::WetPercentFromDryLevel(record.dryLevel)),
            record.depth};
}

std::string DefaultLabel(const PresetSource& source) {
    if (const auto* ini = std::get_if<IniPreset>(&source)) return ini->section;
    if (const auto* registry = std::get_if<RegistryPreset>(&source)) {
        const std::string subkey = Utf8FromWide(registry->subkey);
        return subkey.substr(subkey.find_last_of('\\') + 1);
    }
    if (const auto* xml = std::get_if<XmlPreset>(&source)) {
        return xml->element.empty() ? fs::path(xml->file).stem().string() : xml->element;
    }
    return "Vibrato preset";
}

// A file name from the label: letters and digits kept (lower case), runs of anything else one '-'.
std::string FileStem(const std::string& label) {
    std::string stem;
    for (const unsigned char c : label) {
        if (std::isalnum(c)) {
            stem += static_cast<char>(std::tolower(c));
        } else if (!stem.empty() && stem.back() != '-') {
            stem += '-';
        }
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    return stem.empty() ? "preset" : stem;
}

// A Turtle string literal.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

constexpr const char* kPrefixes =
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";

std::string AppliesTo() {
    return std::string("\tlv2:appliesTo <") + vibrato_lv2::kMonoUri + "> , <" +
           vibrato_lv2::kStereoUri + "> ;\n";
}

// The preset, named by the file that holds it (<>), as LV2 hosts save their own.
std::string PresetTurtle(const std::string& label, const ControlValues& values) {
    // The depth range equal to the depth: the plug-in then gives the stored preset's samples.
    char ports[320];
    std::snprintf(ports, sizeof(ports),
                  "\tlv2:port [\n\t\tlv2:symbol \"rate\" ;\n\t\tpset:value %.2f\n"
                  "\t] , [\n\t\tlv2:symbol \"mix\" ;\n\t\tpset:value %ld.0\n"
                  "\t] , [\n\t\tlv2:symbol \"depth\" ;\n\t\tpset:value %d.0\n"
                  "\t] , [\n\t\tlv2:symbol \"depth_range\" ;\n\t\tpset:value %d.0\n\t] .\n",
                  values.rateHz, values.mix, static_cast<int>(values.depth),
                  static_cast<int>(values.depth));
    return std::string(kPrefixes) + "<>\n\ta pset:Preset ;\n" + AppliesTo() + "\trdfs:label " +
           Quoted(label) + " ;\n" + ports;
}

std::string ManifestTurtle(const std::string& presetFile) {
    return std::string(kPrefixes) + "<" + presetFile + ">\n\ta pset:Preset ;\n" + AppliesTo() +
           "\trdfs:seeAlso <" + presetFile + "> .\n";
}

// Writes `text` to `path` by the host's rule for the files it replaces (host/ReplacedFile.h): a
// temporary file beside it renamed over it, links followed, mode and owner kept.
void WriteFile(const fs::path& path, const std::string& text) {
    PendingOutput output(path.string(), "");
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(output.fd(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw HostError(WithErrno("cannot write " + path.string(), errno));
        rest.remove_prefix(static_cast<size_t>(written));
    }
    output.Commit();
}

}  // namespace

void AddPresetExportLv2(CLI::App& presets, CommandLine& line) {
    CLI::App* exporting = presets.add_subcommand(
        "export-lv2", "Write a stored preset as an LV2 preset of the vibrato's LV2 plug-ins");
    exporting
        ->add_option("PLACE", line.lv2Export.place,
                     "The preset: FILE.ini#SECTION, FILE.xml, FILE.xml#ELEMENT or a registry key")
        ->required();
    exporting
        ->add_option("OUT", line.lv2Export.output,
                     "FILE.ttl for the preset alone, or a new bundle folder (e.g. "
                     "~/.lv2/my-vibrato.lv2) that LV2 hosts find")
        ->required();
    exporting->add_option("--label", line.lv2Export.label,
                          "The name hosts show (default: the section, key or element name)");
    exporting->callback([&line] {
        line.command = Command::PresetExportLv2;
        try {
            line.source = ParseLocation(line.lv2Export.place);
        } catch (const HostError& error) {
            throw CLI::ValidationError("PLACE", error.what());
        }
    });
}

int RunPresetExportLv2(const CommandLine& line) {
    PluginLibrary library(ChosenPluginPath(line.pluginPath));
    Describe(library);
    const ControlValues values = ValuesOf(*LoadRecord(library, line.source));
    const Lv2ExportOptions& options = line.lv2Export;
    const std::string label = options.label.empty() ? DefaultLabel(line.source) : options.label;
    const fs::path out = options.output;

    fs::path written = out;
    if (out.extension() == ".ttl") {
        WriteFile(out, PresetTurtle(label, values));
    } else {
        if (fs::exists(out / "manifest.ttl")) {
            throw HostError(out.string() + " already holds a bundle; name a new folder");
        }
        std::error_code error;
        fs::create_directories(out, error);
        if (error) throw HostError("cannot create " + out.string() + ": " + error.message());
        const std::string presetFile = FileStem(label) + ".ttl";
        WriteFile(out / presetFile, PresetTurtle(label, values));
        WriteFile(out / "manifest.ttl", ManifestTurtle(presetFile));
        written = out / presetFile;
    }
    std::printf("exported \"%s\" to %s: rate %.2f Hz, mix %ld %% wet, depth %d\n", label.c_str(),
                written.c_str(), values.rateHz, values.mix, static_cast<int>(values.depth));
    return 0;
}

}  // namespace host
