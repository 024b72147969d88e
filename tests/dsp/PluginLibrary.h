// Plugin.so loaded the way a host loads it: by path, from the folder of the running test, with
// the entry points looked up by name.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "plugin/PluginApi.h"

class PluginLibrary {
  public:
    PluginLibrary() {
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        const std::string path = (self.parent_path() / "Plugin.so").string();
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) throw std::runtime_error(dlerror());
        Initialize = Find<decltype(&::Initialize)>("Initialize");
        Free = Find<decltype(&::Free)>("Free");
        OpenStream = Find<decltype(&::OpenStream)>("OpenStream");
        SetStreamCallBack = Find<decltype(&::SetStreamCallBack)>("SetStreamCallBack");
        ProcessStream = Find<decltype(&::ProcessStream)>("ProcessStream");
        CloseStream = Find<decltype(&::CloseStream)>("CloseStream");
    }
    ~PluginLibrary() { dlclose(handle_); }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    decltype(&::Initialize) Initialize;
    decltype(&::Free) Free;
    decltype(&::OpenStream) OpenStream;
    decltype(&::SetStreamCallBack) SetStreamCallBack;
    decltype(&::ProcessStream) ProcessStream;
    decltype(&::CloseStream) CloseStream;

  private:
    template <typename F>
    F Find(const char* name) {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) throw std::runtime_error(std::string("missing entry point ") + name);
        return reinterpret_cast<F>(symbol);
    }

    void* handle_;
};
