// SPDX-License-Identifier: ISC
#include "app/SharedPaths.h"

// After <windows.h> (through SharedPaths.h), whose types it uses.
#include <shlobj.h>

#include <vector>

namespace vibrato {

namespace {

const wchar_t kMakerFolder[] = L"Kelvora";
const wchar_t kDefaultProduct[] = L"Sonavell 5.0";
// The product name is read as the host reads it, into 100 characters with 99 given to the read,
// so that both name the same folder.
constexpr DWORD kProductNameBuffer = 100;
constexpr DWORD kProductNameRead = 99;
// Beyond this a module path or a profile value is not a path.
constexpr DWORD kLongestText = 32768;

void EnsureFolder(const std::wstring& path) {
    if (!DirectoryExists(path.c_str())) CreateDirectoryW(path.c_str(), nullptr);
}

std::wstring ModuleFileName(HMODULE module) {
    for (DWORD size = MAX_PATH; size <= kLongestText; size *= 2) {
        std::vector<WCHAR> buffer(size);
        const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        if (length == 0) return {};
        if (length < size) return std::wstring(buffer.data(), length);
    }
    return {};
}

std::wstring ProductName() {
    WCHAR name[kProductNameBuffer] = {};
    GetPrivateProfileStringW(L"General", L"Name", kDefaultProduct, name, kProductNameRead,
                             GetHostRelativePath(L"appdatadefault.ini", nullptr).c_str());
    return name;
}

}  // namespace

std::wstring ReadWholeProfileText(const wchar_t* section, const wchar_t* key,
                                  const wchar_t* defaultValue, const std::wstring& fileName) {
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<WCHAR> buffer(size);
        const DWORD length = GetPrivateProfileStringW(section, key, defaultValue, buffer.data(),
                                                      size, fileName.c_str());
        // A value cut to fit reports size - 1 characters.
        if (length + 1 < size || size >= kLongestText) return std::wstring(buffer.data(), length);
    }
}

std::wstring GetSharedDataPath(const wchar_t* fileName, const wchar_t* productName,
                               HWND ownerWindow) {
    if (fileName == nullptr) return {};
    WCHAR common[MAX_PATH];
    if (!SHGetSpecialFolderPathW(ownerWindow, common, CSIDL_COMMON_APPDATA, TRUE)) return {};
    std::wstring folder = std::wstring(common) + L"\\" + kMakerFolder;
    EnsureFolder(folder);
    folder += L"\\" + (productName != nullptr ? std::wstring(productName) : ProductName());
    EnsureFolder(folder);
    return folder + L"\\" + fileName;
}

std::wstring GetHostRelativePath(const wchar_t* fileName, HMODULE module) {
    const std::wstring name = fileName != nullptr ? fileName : L"";
    if (name.size() > 2 && name[1] == L':') return name;
    const std::wstring modulePath = ModuleFileName(module);
    const size_t cut = modulePath.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return name;
    return modulePath.substr(0, cut + 1) + name;
}

bool DirectoryExists(const wchar_t* path) {
    std::wstring copy = path != nullptr ? path : L"";
    if (!copy.empty() && (copy.back() == L'\\' || copy.back() == L'/')) copy.pop_back();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(copy.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vibrato
