// SPDX-License-Identifier: ISC
#include "host/Errors.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {

void Warn(const std::string& text) {
    std::fprintf(stderr, "vibrato-host: warning: %s\n", text.c_str());
}

std::string WithErrno(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string WindowsErrorText(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return "it does not exist";
        case ERROR_PATH_NOT_FOUND:
            return "its folder does not exist";
        case ERROR_ACCESS_DENIED:
            return "permission denied, or the file is read-only";
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_WRITE_FAULT:
            return "the file could not be written";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return "out of memory";
        case ERROR_INVALID_PARAMETER:
            return "a name or value holds a character that the file cannot keep (a line break)";
        case ERROR_NO_UNICODE_TRANSLATION:
            return "a name or value is not valid Unicode text";
        case ERROR_BAD_PATHNAME:
            return "the key name is not valid (an empty part between two backslashes)";
        case ERROR_BADDB:
            return "the registry store " + RegistryStoreFile() +
                   " is damaged; move it away to start an empty one";
        case ERROR_CANTWRITE:
            return "the registry store " + RegistryStoreFile() + " cannot be written";
        case ERROR_BADKEY:
        case ERROR_KEY_DELETED:
            return "the key is damaged or was deleted meanwhile";
        default:
            return "Windows error " + std::to_string(code);
    }
}

std::string RegistryStoreFile() {
    // Where the platform keeps it: the machine root, as the man page describes (ENVIRONMENT).
    std::filesystem::path root;
    if (const char* prefix = std::getenv("WINAPI_PREFIX"); prefix && *prefix) {
        root = prefix;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        root = std::filesystem::path(data) / "vibrato-machine";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        root = std::filesystem::path(home) / ".local/share/vibrato-machine";
    } else {
        root = std::filesystem::temp_directory_path() / "vibrato-machine";
    }
    return (root / "registry.db").string();
}

}  // namespace host
