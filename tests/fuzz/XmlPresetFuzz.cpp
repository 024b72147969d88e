// SPDX-License-Identifier: ISC
// The host's XML preset import on any file: parsed and mirrored into an element tree, the
// preset element chosen, a record made from it by InitializeXml, its parameters written back with
// SavePresetXml and the file saved; the saved file must import to the same record.
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "host/Errors.h"
#include "host/XmlPresetFile.h"
#include "support/LoadedPlugin.h"

namespace {

struct Parameters {
    double frequency;
    double dryLevel;
    int32_t depth;
    bool operator==(const Parameters&) const = default;
};

// Imports the preset of `path` (the named element, or the one found by its children), or nothing
// when the host refuses the file.
std::optional<Parameters> Import(const testing_support::EntryPoints& api, const std::string& path,
                                 const std::string& elementName, bool writeBack) {
    try {
        host::XmlPresetFile file(
            path, writeBack ? host::XmlPresetFile::Use::Update : host::XmlPresetFile::Use::Read);
        enXml* element = file.Element(elementName, writeBack);
        EffectSettings* record = nullptr;
        if (api.initializeXml(element, &record) != 1 || record == nullptr) std::abort();
        const Parameters parameters{record->frequency, record->dryLevel, record->depth};
        if (writeBack) {
            if (api.savePresetXml(element, record) != 1) std::abort();
            file.Save();
        }
        api.free(record);
        return parameters;
    } catch (const host::HostError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::MachineRoot();  // before the plug-in's start-up looks for its shared files
    static const testing_support::LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();
    fuzzing::Input input(data, size);
    const std::string elementName = input.Byte() % 2 ? "" : "Preset";
    const std::string path = (fuzzing::MachineRoot() / "preset.xml").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << input.Bytes(input.Remaining());
    }
    const std::optional<Parameters> first = Import(api, path, elementName, true);
    if (!first) return 0;
    // Written back once, the file holds exactly what the record holds.
    const std::optional<Parameters> again = Import(api, path, elementName, false);
    if (!again || !(*again == *first)) std::abort();
    return 0;
}
