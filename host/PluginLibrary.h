// SPDX-License-Identifier: ISC
// Plugin.so loaded by path, its entry points looked up by name, and the records it hands out.
#pragma once

#include <memory>
#include <string>

#include "plugin/PluginApi.h"

namespace host {

// The entry points, resolved once when the library loads. Those that every stream needs must be
// present; the preset entry points and the settings window are null when the library lacks them,
// and the commands that need one say so (see Require).
struct EntryPoints {
    decltype(&::PlugInInfo) plugInInfo = nullptr;
    decltype(&::Free) free = nullptr;
    decltype(&::OpenStream) openStream = nullptr;
    decltype(&::SetStreamCallBack) setStreamCallBack = nullptr;
    decltype(&::ProcessStream) processStream = nullptr;
    decltype(&::CloseStream) closeStream = nullptr;
    decltype(&::Initialize) initialize = nullptr;
    decltype(&::CopySettings) copySettings = nullptr;
    decltype(&::LoadPreset) loadPreset = nullptr;
    decltype(&::InitializeXml) initializeXml = nullptr;
    decltype(&::SavePreset) savePreset = nullptr;
    decltype(&::SavePresetXml) savePresetXml = nullptr;
    decltype(&::CreateSettingsWindow) createSettingsWindow = nullptr;
};

class PluginLibrary {
  public:
    // Loads the library at `path`; throws HostError when it does not load or lacks an entry
    // point that streams need.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const EntryPoints& api() const { return api_; }
    const std::string& path() const { return path_; }

    // `entry` itself, or a HostError naming the missing entry point.
    template <typename F>
    F Require(F entry, const char* name) const {
        if (entry == nullptr) ThrowMissing(name);
        return entry;
    }

  private:
    void* Lookup(const char* name, bool required);
    [[noreturn]] void ThrowMissing(const char* name) const;

    std::string path_;
    void* handle_ = nullptr;
    EntryPoints api_;
};

// Plugin.so in the folder of the running executable, or, when there is none there, in the library
// folder of an installed tree (../lib/vibrato).
std::string DefaultPluginPath();
// The library that the --plugin option names, or the default one when it names none.
std::string ChosenPluginPath(const std::string& option);

// What PlugInInfo says about the plug-in.
struct PluginDescription {
    std::string name;
    std::string vendor;
    uint32_t version = 0;
};
PluginDescription Describe(const PluginLibrary& library);

// An instance record owned by the host, handed back through Free.
struct RecordDeleter {
    decltype(&::Free) free;
    void operator()(EffectSettings* record) const { free(record); }
};
using OwnedRecord = std::unique_ptr<EffectSettings, RecordDeleter>;

// Takes over a record that an entry point stored through `out`, or throws when there is none.
OwnedRecord AdoptRecord(const PluginLibrary& library, EffectSettings* record);
// A new record with the settings of `source` (CopySettings); throws when the library lacks
// CopySettings or makes none.
OwnedRecord CopyOwnedRecord(const PluginLibrary& library, const EffectSettings& source);

// The three parameters of a record, as the processor reads them.
struct ParameterView {
    double rateHz;
    double wetPercent;
    int32_t depth;
    double depthMs;  // the depth control mapped to its delay swing
};
ParameterView ViewParameters(const EffectSettings& record);
// "rate 2.3 Hz, mix 80 % wet, depth 20 (2.42 ms)": the parameters in one line.
std::string ParametersText(const ParameterView& parameters);

// Frames after the last input frame that still carry delayed input, at the record's depth.
int64_t LongestDelayFrames(const EffectSettings& record, int32_t sampleRate);

// A stream opened on a record with OpenStream and closed with CloseStream when it goes.
class OpenedStream {
  public:
    // Throws HostError when the plug-in refuses the sample rate.
    OpenedStream(const PluginLibrary& library, EffectSettings* record, int32_t sampleRate);
    ~OpenedStream();
    OpenedStream(const OpenedStream&) = delete;
    OpenedStream& operator=(const OpenedStream&) = delete;

  private:
    const PluginLibrary& library_;
    EffectSettings* record_;
};

}  // namespace host
