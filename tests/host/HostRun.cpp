#include "tests/host/HostRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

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

pid_t HostTest::Start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{HOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = folder_ / "stdout.txt";
    const std::string err = folder_ / "stderr.txt";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, HOST_PATH, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0);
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
