// SPDX-License-Identifier: ISC
// Test support for the Windows API stand-in: a fresh machine root per test, whole-file reads and
// writes, and child processes that report success through their exit status.
#pragma once

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "ScopedMachineRoot.h"

namespace winapi_test {

// Points WINAPI_PREFIX at a new, empty folder for the test's lifetime.
class TempMachine : public ::testing::Test {
  protected:
    void SetUp() override { machine_.emplace(); }
    void TearDown() override { machine_.reset(); }

    const std::filesystem::path& root() const { return machine_->path(); }
    // The platform spelling of a path under the root, with backslashes as a product writes it.
    std::wstring PlatformPath(const std::string& relative) const {
        std::wstring text = (root() / relative).wstring();
        for (wchar_t& c : text)
            if (c == L'/') c = L'\\';
        return text;
    }

  private:
    std::optional<ScopedMachineRoot> machine_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a new INI file holds after the profile writers created it with `text`: on Windows a
// UTF-16LE byte-order mark and the text in UTF-16LE (platform/win32/include/windows.h), on Linux
// the text in the ANSI code page, UTF-8.
inline std::string NewIniFileBytes(const std::wstring& text) {
#if defined(_WIN32)
    std::string bytes = "\xFF\xFE";
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
#else
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
#endif
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Whether the system refuses to open `path`, a file made read-only, for writing. The stand-in
// always does; Wine run as root does not (it keeps the read-only attribute as the file's mode,
// which root is not held to), so a test of a refused write has nothing to see there.
inline bool ReadOnlyFilesRefuseWrites([[maybe_unused]] const std::filesystem::path& path) {
#if defined(_WIN32)
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    CloseHandle(file);
    return false;
#else
    return true;
#endif
}
inline const char kReadOnlyIgnored[] = "this system lets a read-only file or key be written";

// Whether the system refuses to create a subkey under `key`, opened for reading only, as the
// platform documents (KEY_CREATE_SUB_KEY is needed). Wine creates it.
inline bool ReadOnlyKeysRefuseSubkeys(HKEY key) {
    HKEY probe = nullptr;
    if (RegCreateKeyExW(key, L"Write Probe", 0, nullptr, 0, KEY_WRITE, nullptr, &probe, nullptr) !=
        ERROR_SUCCESS) {
        return true;
    }
    RegCloseKey(probe);
    RegDeleteKeyW(key, L"Write Probe");
    return false;
}

#if !defined(_WIN32)
// Runs `body` in a forked child that exits with 0 when it returns true, 1 otherwise.
inline pid_t StartChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body() ? 0 : 1);
    return pid;
}

// The child's exit status, or -1 when it did not exit normally (killed, crashed).
inline int WaitChild(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user that a privileged run becomes in StartUnprivilegedChild ("nobody"): root writes any
// file and folder, so checks of refused writes would see nothing refused.
inline constexpr uid_t kUnprivilegedId = 65534;

// Makes `path` and everything below it the unprivileged user's when the test runs privileged, so
// that an unprivileged child meets no permissions but those the test sets.
inline void HandToUnprivilegedUser(const std::filesystem::path& path) {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0) << path;
    if (!std::filesystem::is_directory(path)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0) << entry;
}

// StartChild, but a privileged run first drops to the unprivileged user; a child that cannot
// drop fails rather than run `body` with privileges.
inline pid_t StartUnprivilegedChild(const std::function<bool()>& body) {
    return StartChild([&body] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                                 ::setuid(kUnprivilegedId) != 0))
            return false;
        return body();
    });
}
#endif

// Polls `condition` until it holds or `limit` has passed; true when it held. A writer process
// may take a while to start on a loaded machine, and a test that goes on without it proves
// nothing.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

}  // namespace winapi_test
