// Plugin.so loaded the way a host loads it: dlopen by path, every entry point looked up by name.
// Tests go through this real library boundary rather than linking the plug-in's code.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "plugin/PluginApi.h"

namespace testing_support {

// The folder of the running test executable; the build puts Plugin.so and every program there.
inline std::filesystem::path BinaryFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

class LoadedPlugin {
  public:
    explicit LoadedPlugin(const std::filesystem::path& path = BinaryFolder() / "Plugin.so")
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    }
    ~LoadedPlugin() { dlclose(handle_); }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // The entry point `name` as a pointer of the declared type `F` (decltype(&PlugInInfo), ...).
    template <typename F>
    F Entry(const char* name) const {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) throw std::runtime_error(std::string("missing entry point ") + name);
        return reinterpret_cast<F>(symbol);
    }

    void* Handle() const { return handle_; }

  private:
    void* handle_;
};

// The entry points of the effect core, resolved once.
struct CoreEntryPoints {
    explicit CoreEntryPoints(const LoadedPlugin& plugin)
        : plugInInfo(plugin.Entry<decltype(&::PlugInInfo)>("PlugInInfo")),
          copySettings(plugin.Entry<decltype(&::CopySettings)>("CopySettings")),
          free(plugin.Entry<decltype(&::Free)>("Free")),
          openStream(plugin.Entry<decltype(&::OpenStream)>("OpenStream")),
          setStreamCallBack(plugin.Entry<decltype(&::SetStreamCallBack)>("SetStreamCallBack")),
          processStream(plugin.Entry<decltype(&::ProcessStream)>("ProcessStream")),
          closeStream(plugin.Entry<decltype(&::CloseStream)>("CloseStream")),
          initialize(plugin.Entry<decltype(&::Initialize)>("Initialize")),
          loadPreset(plugin.Entry<decltype(&::LoadPreset)>("LoadPreset")) {}

    decltype(&::PlugInInfo) plugInInfo;
    decltype(&::CopySettings) copySettings;
    decltype(&::Free) free;
    decltype(&::OpenStream) openStream;
    decltype(&::SetStreamCallBack) setStreamCallBack;
    decltype(&::ProcessStream) processStream;
    decltype(&::CloseStream) closeStream;
    decltype(&::Initialize) initialize;
    decltype(&::LoadPreset) loadPreset;
};

}  // namespace testing_support
