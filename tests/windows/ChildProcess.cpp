// SPDX-License-Identifier: ISC
#include "ChildProcess.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testing_support {

namespace {

// This program's environment block with `entry` added.
std::wstring EnvironmentWith(const std::wstring& entry) {
    std::wstring block;
    wchar_t* inherited = GetEnvironmentStringsW();
    // The block is a run of null-terminated strings closed by an empty one. The loop stops at that
    // empty string without copying it, so the new entry can follow and the closing null is added
    // last.
    for (const wchar_t* e = inherited; *e != 0; e += wcslen(e) + 1) block.append(e).push_back(0);
    FreeEnvironmentStringsW(inherited);
    block.append(entry).push_back(0);
    block.push_back(0);
    return block;
}

}  // namespace

std::wstring Quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

// The command line is taken by value because CreateProcessW needs a buffer it may write to.
ChildOutcome RunChild(std::wstring commandLine, const ChildOptions& options) {
    namespace fs = std::filesystem;
    // A file of its own for each child: a process the child started (Wine's desktop among them)
    // may still hold the inherited handle when the child has ended.
    static std::atomic<int> children{0};
    const fs::path output =
        fs::temp_directory_path() / (L"child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(++children) + L".txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Sharing for reading and deletion lets the file be read and removed below while a descendant
    // still holds the handle.
    HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             &inherit, CREATE_ALWAYS, 0, nullptr);
    // With started false, exitCode carries a Windows error code instead of a child's exit code.
    if (out == INVALID_HANDLE_VALUE) return {false, false, GetLastError(), "no output file"};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::wstring environment;
    // Without an entry the block stays empty and a null pointer is passed below, which gives the
    // child this program's environment.
    if (!options.environmentEntry.empty()) environment = EnvironmentWith(options.environmentEntry);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(
        nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
        environment.empty() ? nullptr : environment.data(),
        options.folder.empty() ? nullptr : options.folder.c_str(), &startup, &process);
    CloseHandle(out);
    // After a timeout exitCode stays 0, so a caller must check finished before taking 0 for
    // success.
    ChildOutcome outcome{started != FALSE, false, 0, {}};
    if (started) {
        outcome.finished =
            WaitForSingleObject(process.hProcess, options.timeoutMs) == WAIT_OBJECT_0;
        if (outcome.finished) {
            GetExitCodeProcess(process.hProcess, &outcome.exitCode);
        } else {
            TerminateProcess(process.hProcess, 1);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        outcome.exitCode = GetLastError();
    }
    {
        // Binary mode keeps the child's line ends: the installer test compares against "\r\n".
        std::ifstream in(output, std::ios::binary);
        outcome.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The overload taking an error code does not throw when removal fails, so the outcome still
    // reaches the caller.
    std::error_code ignored;
    fs::remove(output, ignored);
    return outcome;
}

}  // namespace testing_support
