// SPDX-License-Identifier: ISC
#include "LoadedPlugin.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "DynamicLibrary.h"

namespace testing_support {

namespace {

// The entry point `name` as a pointer of the type `F` it is declared with.
template <typename F>
F Resolve(const LoadedPlugin& plugin, const char* name) {
    void* symbol = plugin.Symbol(name);
    if (symbol == nullptr) throw std::runtime_error(std::string("missing entry point ") + name);
    return reinterpret_cast<F>(symbol);
}

}  // namespace

std::filesystem::path BinaryFolder() {
    return library::RunningProgram().parent_path();
}

std::filesystem::path PluginPath() {
    // An installed copy under test, for a test program run against it.
    if (const char* chosen = std::getenv("VIBRATO_TEST_PLUGIN")) return chosen;
    return BinaryFolder() / library::kPluginFileName;
}

LoadedPlugin::LoadedPlugin(const std::filesystem::path& path) : handle_(nullptr) {
    std::string error;
    handle_ = library::Open(path, error);
    if (handle_ == nullptr) throw std::runtime_error(error);
    try {
        api_ = {
            Resolve<decltype(&::PlugInInfo)>(*this, "PlugInInfo"),
            Resolve<decltype(&::CopySettings)>(*this, "CopySettings"),
            Resolve<decltype(&::Free)>(*this, "Free"),
            Resolve<decltype(&::OpenStream)>(*this, "OpenStream"),
            Resolve<decltype(&::SetStreamCallBack)>(*this, "SetStreamCallBack"),
            Resolve<decltype(&::ProcessStream)>(*this, "ProcessStream"),
            Resolve<decltype(&::CloseStream)>(*this, "CloseStream"),
            Resolve<decltype(&::Initialize)>(*this, "Initialize"),
            Resolve<decltype(&::LoadPreset)>(*this, "LoadPreset"),
            Resolve<decltype(&::InitializeXml)>(*this, "InitializeXml"),
            Resolve<decltype(&::SavePreset)>(*this, "SavePreset"),
            Resolve<decltype(&::SavePresetXml)>(*this, "SavePresetXml"),
            Resolve<decltype(&::CreateSettingsWindow)>(*this, "CreateSettingsWindow"),
        };
    } catch (...) {
        library::Close(handle_);
        throw;
    }
}

LoadedPlugin::~LoadedPlugin() {
    library::Close(handle_);
}

void* LoadedPlugin::Symbol(const char* name) const {
    return library::Symbol(handle_, name);
}

}  // namespace testing_support
