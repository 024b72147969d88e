// SPDX-License-Identifier: ISC
#include "host/PluginLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "abi/DelayGeometry.h"
#include "abi/ParameterUnits.h"
#include "host/Errors.h"
#include "host/Text.h"

namespace host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    // RTLD_NOW: a library with an unresolved symbol fails here, not in the middle of a stream.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw HostError("cannot load the plug-in " + path + ": " + (reason ? reason : "unknown"));
    }
    api_.plugInInfo = reinterpret_cast<decltype(api_.plugInInfo)>(Lookup("PlugInInfo", true));
    api_.free = reinterpret_cast<decltype(api_.free)>(Lookup("Free", true));
    api_.openStream = reinterpret_cast<decltype(api_.openStream)>(Lookup("OpenStream", true));
    api_.setStreamCallBack =
        reinterpret_cast<decltype(api_.setStreamCallBack)>(Lookup("SetStreamCallBack", true));
    api_.processStream =
        reinterpret_cast<decltype(api_.processStream)>(Lookup("ProcessStream", true));
    api_.closeStream = reinterpret_cast<decltype(api_.closeStream)>(Lookup("CloseStream", true));
    api_.initialize = reinterpret_cast<decltype(api_.initialize)>(Lookup("Initialize", true));
    api_.copySettings =
        reinterpret_cast<decltype(api_.copySettings)>(Lookup("CopySettings", false));
    api_.loadPreset = reinterpret_cast<decltype(api_.loadPreset)>(Lookup("LoadPreset", false));
    api_.initializeXml =
        reinterpret_cast<decltype(api_.initializeXml)>(Lookup("InitializeXml", false));
    api_.savePreset = reinterpret_cast<decltype(api_.savePreset)>(Lookup("SavePreset", false));
    api_.savePresetXml =
        reinterpret_cast<decltype(api_.savePresetXml)>(Lookup("SavePresetXml", false));
    api_.createSettingsWindow = reinterpret_cast<decltype(api_.createSettingsWindow)>(
        Lookup("CreateSettingsWindow", false));
}

PluginLibrary::~PluginLibrary() {
    dlclose(handle_);
}

void* PluginLibrary::Lookup(const char* name, bool required) {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr && required) {
        dlclose(handle_);
        ThrowMissing(name);
    }
    return symbol;
}

void PluginLibrary::ThrowMissing(const char* name) const {
    throw HostError("the plug-in " + path_ + " has no entry point " + name);
}

std::string DefaultPluginPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw HostError("cannot find the folder of vibrato-host: " + error.message());
    // Beside the program in the build tree, in the library folder in an installed tree; when
    // neither is there, the load error names the one beside the program.
    const std::filesystem::path beside = self.parent_path() / "Plugin.so";
    const std::filesystem::path installed =
        (self.parent_path() / VIBRATO_INSTALLED_PLUGIN_FOLDER / "Plugin.so").lexically_normal();
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) {
        return installed.string();
    }
    return beside.string();
}

std::string ChosenPluginPath(const std::string& option) {
    return option.empty() ? DefaultPluginPath() : option;
}

PluginDescription Describe(const PluginLibrary& library) {
    PlugInDescriptor descriptor{};
    descriptor.size = sizeof(PlugInDescriptor);
    if (library.api().plugInInfo(&descriptor) != 1) {
        throw HostError("the plug-in " + library.path() + " refused its description record");
    }
    const auto text = [](const wchar_t* wide) {
        return wide != nullptr ? Utf8FromWide(wide) : std::string();
    };
    return {text(descriptor.effectName), text(descriptor.vendorName), descriptor.version};
}

OwnedRecord AdoptRecord(const PluginLibrary& library, EffectSettings* record) {
    if (record == nullptr) throw HostError("the plug-in could not create an instance");
    return OwnedRecord(record, RecordDeleter{library.api().free});
}

OwnedRecord CopyOwnedRecord(const PluginLibrary& library, const EffectSettings& source) {
    EffectSettings* copy = nullptr;
    library.Require(library.api().copySettings, "CopySettings")(&copy, &source);
    return AdoptRecord(library, copy);
}

ParameterView ViewParameters(const EffectSettings& record) {
    return {record.frequency, vibrato::WetPercentFromDryLevel(record.dryLevel), record.depth,
            vibrato::DepthMs(record.depth)};
}

std::string ParametersText(const ParameterView& parameters) {
    char text[128];
    std::snprintf(text, sizeof(text), "rate %g Hz, mix %g %% wet, depth %d (%.2f ms)",
                  parameters.rateHz, parameters.wetPercent, parameters.depth, parameters.depthMs);
    return text;
}

int64_t LongestDelayFrames(const EffectSettings& record, int32_t sampleRate) {
    return vibrato::LongestDelayFrames(record.depth, sampleRate);
}

OpenedStream::OpenedStream(const PluginLibrary& library, EffectSettings* record, int32_t sampleRate)
    : library_(library), record_(record) {
    StreamFormat format{};
    format.sampleRate = sampleRate;
    if (library.api().openStream(record, &format) != 0) {
        // The highest rate the plug-in takes, found by asking it: the limit is its own.
        int32_t works = 0, fails = sampleRate;
        while (fails - works > 1) {
            StreamFormat probe{};
            probe.sampleRate = works + (fails - works) / 2;
            if (library.api().openStream(record, &probe) == 0) {
                library.api().closeStream(record);
                works = probe.sampleRate;
            } else {
                fails = probe.sampleRate;
            }
        }
        throw HostError("the plug-in cannot process audio at " + std::to_string(sampleRate) +
                        " Hz" +
                        (works > 0 && works < sampleRate
                             ? ": it takes sample rates up to " + std::to_string(works) +
                                   " Hz; resample the input to that or less first"
                             : std::string()));
    }
}

OpenedStream::~OpenedStream() {
    library_.api().closeStream(record_);
}

}  // namespace host
