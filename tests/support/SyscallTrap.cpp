// SPDX-License-Identifier: ISC
#include "support/SyscallTrap.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <new>
#include <thread>

namespace testing_support {

namespace {

// What the child's thread reports, in memory shared with the parent.
struct Report {
    std::atomic<long> syscall{-1};
    std::atomic<bool> finished{false};
};
Report* report = nullptr;

void OnTrappedSyscall(int, siginfo_t* info, void*) {
    report->syscall.store(info->si_syscall);
    syscall(SYS_exit_group, 3);
}

bool TrapEverySyscall() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

[[noreturn]] void Child(const std::function<void()>& work) {
    struct sigaction action {};
    action.sa_sigaction = &OnTrappedSyscall;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSYS, &action, nullptr);
    std::thread trapped([&] {
        if (!TrapEverySyscall()) syscall(SYS_exit_group, 5);
        work();
        report->finished.store(true);
        // The thread's own exit would hand its stack back to the system.
        syscall(SYS_exit_group, 0);
    });
    trapped.join();
    _exit(6);
}

}  // namespace

TrappedRun RunOnTrappedThread(const std::function<void()>& work) {
    TrappedRun run;
    void* shared =
        mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        run.failure = "no shared memory for the child's report";
        return run;
    }
    report = new (shared) Report;
    const pid_t child = fork();
    if (child == 0) Child(work);
    int status = 0;
    if (child == -1 || waitpid(child, &status, 0) != child) {
        run.failure = "the child could not be started or waited for";
    } else if (WIFSIGNALED(status)) {
        run.failure = "the child ended by signal " + std::to_string(WTERMSIG(status));
    } else if (WEXITSTATUS(status) == 5) {
        run.failure = "the filter could not be installed";
    } else if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3) {
        run.failure = "the child ended with " + std::to_string(WEXITSTATUS(status));
    }
    run.syscall = report->syscall.load();
    run.finished = report->finished.load();
    munmap(shared, sizeof(Report));
    return run;
}

}  // namespace testing_support
