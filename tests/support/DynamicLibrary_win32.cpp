// SPDX-License-Identifier: ISC
#include <windows.h>

#include <vector>

#include "DynamicLibrary.h"

namespace testing_support::library {

const char kPluginFileName[] = "Plugin.dll";

std::filesystem::path RunningProgram() {
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<wchar_t> path(size);
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length < size) return std::filesystem::path(std::wstring(path.data(), length));
    }
}

void* Open(const std::filesystem::path& path, std::string& error) {
    HMODULE library = LoadLibraryW(path.c_str());
    if (library == nullptr) error = "LoadLibraryW: error " + std::to_string(GetLastError());
    return library;
}

void* Symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void Close(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace testing_support::library
