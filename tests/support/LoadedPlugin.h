// SPDX-License-Identifier: ISC
// The plug-in (Plugin.so, or Plugin.dll on Windows) loaded the way a host loads it: by path, every
// entry point looked up by name. Tests go through this real library boundary rather than linking
// the plug-in's code. How a library is loaded is the platform's business (DynamicLibrary.h).
#pragma once

#include <filesystem>

#include "plugin/PluginApi.h"

namespace testing_support {

// The folder of the running program; the build puts Plugin.so and every program there.
std::filesystem::path BinaryFolder();

// The built plug-in beside the running program, or the one that the environment variable
// VIBRATO_TEST_PLUGIN names.
std::filesystem::path PluginPath();

// The thirteen entry points, each as the type it is declared with.
struct EntryPoints {
    decltype(&::PlugInInfo) plugInInfo;
    decltype(&::CopySettings) copySettings;
    decltype(&::Free) free;
    decltype(&::OpenStream) openStream;
    decltype(&::SetStreamCallBack) setStreamCallBack;
    decltype(&::ProcessStream) processStream;
    decltype(&::CloseStream) closeStream;
    decltype(&::Initialize) initialize;
    decltype(&::LoadPreset) loadPreset;
    decltype(&::InitializeXml) initializeXml;
    decltype(&::SavePreset) savePreset;
    decltype(&::SavePresetXml) savePresetXml;
    decltype(&::CreateSettingsWindow) createSettingsWindow;
};

class LoadedPlugin {
  public:
    // Loads the library at `path` and resolves every entry point; throws std::runtime_error,
    // with the loader's reason, when it does not load or lacks one.
    explicit LoadedPlugin(const std::filesystem::path& path = PluginPath());
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const EntryPoints& api() const { return api_; }

    // Any exported symbol by name, or null when the library exports none of that name.
    void* Symbol(const char* name) const;

  private:
    void* handle_;
    EntryPoints api_;
};

}  // namespace testing_support
