// SPDX-License-Identifier: ISC
// A fresh, empty folder that plays the machine for the lifetime of the object, and goes with
// everything in it afterwards. On Linux WINAPI_PREFIX points at it, so the stand-in's registry,
// Windows folder and ProgramData live there. On Windows the machine is the system itself (the
// tests' Wine prefix, fresh for each run, shared by the test programs that CTest runs side by
// side): the folder is only a private place for files, and the program's own registry key
// (TestsKey(), named after its process) is emptied before and after. One key for all programs would
// let one program's set-up delete the values that another program's test has just written.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

class ScopedMachineRoot {
  public:
    // Under HKEY_CURRENT_USER: the key below which the tests of this program keep their registry
    // values, and a subkey of it.
    static const std::wstring& TestsKey() {
#if defined(_WIN32)
        static const std::wstring key =
            L"Software\\Vibrato Tests\\" + std::to_wstring(GetCurrentProcessId());
#else
        static const std::wstring key = L"Software\\Vibrato Tests";
#endif
        return key;
    }
    static std::wstring TestsKey(const wchar_t* subkey) {
        return TestsKey() + L"\\" + subkey;
    }

    ScopedMachineRoot() {
#if defined(_WIN32)
        RegDeleteTreeW(HKEY_CURRENT_USER, TestsKey().c_str());
        for (unsigned n = GetTickCount();; ++n) {
            path_ = std::filesystem::temp_directory_path() /
                    ("machine-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
            if (CreateDirectoryW(path_.c_str(), nullptr)) break;
            if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "machine-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        ::setenv("WINAPI_PREFIX", path_.c_str(), 1);
#endif
    }
    ~ScopedMachineRoot() {
#if defined(_WIN32)
        RegDeleteTreeW(HKEY_CURRENT_USER, TestsKey().c_str());
#else
        ::unsetenv("WINAPI_PREFIX");
#endif
        // A test may have made the root read-only to see writes fail.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedMachineRoot(const ScopedMachineRoot&) = delete;
    ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }

  private:
    std::filesystem::path path_;
};
