// SPDX-License-Identifier: ISC
// The shell's special folders, all under the machine root.
#include <filesystem>
#include <system_error>

#include "machine.h"
#include "winapi/modules.h"

extern "C" {

WINAPI_EXPORT BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
    std::filesystem::path folder;
    switch (csidl & ~CSIDL_FLAG_CREATE) {
        case CSIDL_COMMON_APPDATA:
            folder = winapi::MachineRoot() / "ProgramData";
            break;
        case CSIDL_WINDOWS:
            folder = winapi::WindowsFolder();
            break;
        default:
            return FALSE;
    }
    std::error_code error;
    if (create || (csidl & CSIDL_FLAG_CREATE) != 0) {
        // The machine root plays a whole machine, so it is created with the folder.
        std::filesystem::create_directories(folder, error);
    }
    if (!std::filesystem::is_directory(folder, error)) return FALSE;
    const std::wstring text = winapi::Utf8ToWide(std::filesystem::absolute(folder, error).string());
    if (error || text.size() >= MAX_PATH) return FALSE;
    text.copy(path, text.size());
    path[text.size()] = L'\0';
    return TRUE;
}

}  // extern "C"
