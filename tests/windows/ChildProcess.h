// SPDX-License-Identifier: ISC
// A program of the Windows tests run as a child process, so that its crash, its hang or its exit
// code is an outcome the test reads rather than the test program's own end.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

struct ChildOutcome {
    bool started;
    bool finished;  // within the time given; a child that did not finish has been ended
    DWORD exitCode;
    std::string output;  // what it wrote to its standard output and error
};

struct ChildOptions {
    std::wstring folder;            // its working folder; empty: this program's
    std::wstring environmentEntry;  // "NAME=value" added to this program's environment, or empty
    DWORD timeoutMs = 120000;
};

// Runs `commandLine` (the program's path first, quoted as needed) and waits for it.
ChildOutcome RunChild(std::wstring commandLine, const ChildOptions& options = {});

// `path` in double quotes, for a command line.
std::wstring Quoted(const std::wstring& path);

}  // namespace testing_support
