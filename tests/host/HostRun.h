// SPDX-License-Identifier: ISC
// Running the built vibrato-host as a separate process, in a fresh temporary folder that also
// plays the machine root.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hosttest {

struct HostResult {
    int exitCode = -1;  // -1 when the process was killed by a signal
    int signal = 0;     // the signal that ended it, or 0
    std::string out;    // standard output
    std::string err;    // standard error
};

// A fresh temporary folder per test, set as WINAPI_PREFIX for the test and the host it runs.
class HostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Path(const std::string& name) const { return folder_ / name; }
    // Runs vibrato-host with `args` and waits for it.
    HostResult Run(const std::vector<std::string>& args) const;
    // Starts vibrato-host with `args` without waiting; Wait() collects it. With a
    // `fileSizeLimit`, writing a file beyond that many bytes fails (EFBIG) in the host. With a
    // `standardOutput`, the host's standard output is that file instead of one the test reads.
    pid_t Start(const std::vector<std::string>& args, long fileSizeLimit = 0,
                const char* standardOutput = nullptr) const;
    HostResult Wait(pid_t pid) const;
    // The names in the test folder, sorted, without the machine root.
    std::vector<std::string> Listing() const;

    std::filesystem::path folder_;
};

std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace hosttest
