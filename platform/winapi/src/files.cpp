// SPDX-License-Identifier: ISC
// Folder creation and file search on the native file system.
#include "winapi/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "machine.h"
#include "winapi/lasterror.h"

namespace winapi {

namespace {

struct Found {
    std::wstring name;
    DWORD attributes;
    ULONGLONG size;
};

struct Search {
    std::vector<Found> results;
    size_t next = 0;
};

std::mutex searchMutex;
std::set<Search*>& Searches() {
    static std::set<Search*> searches;
    return searches;
}

std::optional<Found> Describe(const std::filesystem::path& path, std::wstring name) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return std::nullopt;
    DWORD attributes = 0;
    ULONGLONG size = 0;
    if (std::filesystem::is_directory(status)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        size = std::filesystem::file_size(path, error);
        if (error) size = 0;
    }
    if ((status.permissions() & std::filesystem::perms::owner_write) ==
        std::filesystem::perms::none)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    return Found{std::move(name), attributes, size};
}

// The platform's wildcards, without regard to case: `*` any run, `?` one character.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
    if (pattern == L"*.*") pattern = L"*";
    size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    auto same = [](wchar_t a, wchar_t b) {
        return std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

void Fill(const Found& found, WIN32_FIND_DATAW* data) {
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = found.attributes;
    data->nFileSizeHigh = static_cast<DWORD>(found.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(found.size);
    found.name.copy(data->cFileName, MAX_PATH - 1);
}

}  // namespace

}  // namespace winapi

using namespace winapi;

extern "C" {

WINAPI_EXPORT BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    if (path == nullptr || *path == L'\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdir(NativePath(path).c_str(), 0777) != 0) {
        SetLastError(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    const auto found =
        path != nullptr && *path != L'\0' ? Describe(NativePath(path), L"") : std::nullopt;
    if (!found) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return found->attributes;
}

WINAPI_EXPORT HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    const std::wstring_view text = pattern != nullptr ? pattern : L"";
    const size_t cut = text.find_last_of(L"\\/");
    const std::wstring_view last = cut == std::wstring_view::npos ? text : text.substr(cut + 1);
    if (last.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // "\x" names x in the root folder.
    const std::filesystem::path folder = cut == std::wstring_view::npos ? std::filesystem::path(".")
                                         : cut == 0                     ? std::filesystem::path("/")
                                                    : NativePath(text.substr(0, cut));
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<Search>();
    if (last.find_first_of(L"*?") == std::wstring_view::npos) {
        if (auto found = Describe(folder / NativePath(last), std::wstring(last)))
            search->results.push_back(std::move(*found));
    } else {
        for (const wchar_t* dot : {L".", L".."})
            if (Matches(last, dot))
                if (auto found = Describe(folder / NativePath(dot), dot))
                    search->results.push_back(std::move(*found));
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::wstring name = Utf8ToWide(entry.path().filename().string());
            if (name.size() >= MAX_PATH || !Matches(last, name)) continue;
            if (auto found = Describe(entry.path(), std::move(name)))
                search->results.push_back(std::move(*found));
        }
        std::sort(search->results.begin(), search->results.end(),
                  [](const Found& a, const Found& b) { return a.name < b.name; });
    }
    if (search->results.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Fill(search->results[0], data);
    search->next = 1;
    std::lock_guard lock(searchMutex);
    Searches().insert(search.get());
    return search.release();
}

WINAPI_EXPORT BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    std::lock_guard lock(searchMutex);
    auto* search = static_cast<Search*>(handle);
    if (Searches().count(search) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->results.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(search->results[search->next++], data);
    return TRUE;
}

WINAPI_EXPORT BOOL WINAPI FindClose(HANDLE handle) {
    std::lock_guard lock(searchMutex);
    auto* search = static_cast<Search*>(handle);
    if (Searches().erase(search) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete search;
    return TRUE;
}

}  // extern "C"
