// SPDX-License-Identifier: ISC
#include "tests/host/HostRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hosttest {

void HostTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vibrato-host-test.XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::create_directory(folder_ / "machine");
    setenv("WINAPI_PREFIX", (folder_ / "machine").c_str(), 1);
}

void HostTest::TearDown() {
    unsetenv("WINAPI_PREFIX");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

pid_t HostTest::Start(const std::vector<std::string>& args, long fileSizeLimit,
                      const char* standardOutput) const {
    std::vector<std::string> argv{HOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const std::string out = standardOutput ? standardOutput : (folder_ / "stdout.txt").string();
    const std::string err = folder_ / "stderr.txt";

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        if (fileSizeLimit > 0) {
            // Ignored, the signal turns into a failing write, as on a full disk.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(HOST_PATH, pointers.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0);
    return pid;
}

HostResult HostTest::Wait(pid_t pid) const {
    HostResult result;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = ReadWholeFile(folder_ / "stdout.txt");
    result.err = ReadWholeFile(folder_ / "stderr.txt");
    std::filesystem::remove(folder_ / "stdout.txt");
    std::filesystem::remove(folder_ / "stderr.txt");
    return result;
}

HostResult HostTest::Run(const std::vector<std::string>& args) const {
    return Wait(Start(args));
}

std::vector<std::string> HostTest::Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        if (name != "machine") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace hosttest
