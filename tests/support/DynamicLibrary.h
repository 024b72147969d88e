// SPDX-License-Identifier: ISC
// The platform's part of loading a library by path: dlopen on Linux (DynamicLibrary_posix.cpp),
// LoadLibraryW on Windows (DynamicLibrary_win32.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace testing_support::library {

// The plug-in's file name on this platform: "Plugin.so" or "Plugin.dll".
extern const char kPluginFileName[];

// The running program's own path.
std::filesystem::path RunningProgram();

// The library at `path`, or null with the loader's reason in `error`.
void* Open(const std::filesystem::path& path, std::string& error);
// The exported symbol `name`, or null.
void* Symbol(void* library, const char* name);
void Close(void* library);

}  // namespace testing_support::library
