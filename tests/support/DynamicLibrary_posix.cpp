// SPDX-License-Identifier: ISC
#include <dlfcn.h>

#include "DynamicLibrary.h"

namespace testing_support::library {

const char kPluginFileName[] = "Plugin.so";

std::filesystem::path RunningProgram() {
    return std::filesystem::canonical("/proc/self/exe");
}

void* Open(const std::filesystem::path& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = std::string("dlopen: ") + dlerror();
    return library;
}

void* Symbol(void* library, const char* name) {
    return dlsym(library, name);
}

void Close(void* library) {
    dlclose(library);
}

}  // namespace testing_support::library
