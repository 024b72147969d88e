// SPDX-License-Identifier: ISC
#include "platform/files/FatalSignals.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace files {

// One file or folder to remove when a signal ends the program. The handler may read only plain
// memory, so the name lives in a fixed buffer and a lock-free flag says when it is complete.
struct TemporarySlot {
    char path[PATH_MAX] = {};
    std::atomic<int> state{0};  // 0 free, 1 taken, 2 armed
    TemporaryKind kind = TemporaryKind::File;
};

namespace {

constexpr int kSlots = 512;
// Zero at load, without a constructor, so that the pages are touched only when used.
constinit TemporarySlot gSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kFixedEnding[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                                SIGUSR2,   SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
                                SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kCrashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

struct sigaction gPrevious[NSIG];
bool gEnding[NSIG];

std::atomic<int> gReportFd{-1};

// The terminal to give back.
std::atomic<int> gTerminalArmed{0};
int gTerminalInput = -1, gTerminalOutput = -1;
termios gTerminalMode{};
const char* gTerminalLeave = "";

void WriteAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// Removes the files in `folder` (one level: the folders armed hold only files), then the folder.
// getdents64 is a plain system call, unlike readdir.
void RemoveFolder(const char* folder) {
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                struct Entry {
                    unsigned long long inode;
                    long long offset;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                const char* name = entry->name;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                    unlinkat(fd, name, 0);
                }
                at += entry->length;
            }
        }
        close(fd);
    }
    rmdir(folder);
}

void CleanUp() {
    for (TemporarySlot& slot : gSlots) {
        if (slot.state.load() != 2) continue;
        if (slot.kind == TemporaryKind::Folder) {
            RemoveFolder(slot.path);
        } else {
            unlink(slot.path);
        }
    }
    if (gTerminalArmed.exchange(0) == 1) {
        tcsetattr(gTerminalInput, TCSANOW, &gTerminalMode);
        WriteAll(gTerminalOutput, gTerminalLeave);
    }
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (gEnding[signal]) {
        if (const int fd = gReportFd.load(); fd >= 0) {
            const auto byte = static_cast<unsigned char>(signal);
            [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
            errno = savedErrno;
            return;
        }
    }
    CleanUp();
    const struct sigaction& previous = gPrevious[signal];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // The signal is blocked while this runs: once the handler returns, the default action
        // takes it, and the program ends as it would have without this handler.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
    }
    errno = savedErrno;
}

void Install(int signal, bool ending) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
    gPrevious[signal] = before;
    gEnding[signal] = ending;
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    // No other of these runs while one cleans up.
    for (int other : EndingSignals()) sigaddset(&action.sa_mask, other);
    for (int other : kCrashes) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
}

void InstallOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : EndingSignals()) Install(signal, true);
        for (int signal : kCrashes) Install(signal, false);
    });
}

}  // namespace

std::vector<int> EndingSignals() {
    std::vector<int> signals(std::begin(kFixedEnding), std::end(kFixedEnding));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

std::vector<int> CrashSignals() {
    return {std::begin(kCrashes), std::end(kCrashes)};
}

TemporarySlot* ArmTemporary(const char* path, TemporaryKind kind) {
    const size_t length = std::strlen(path);
    if (length >= sizeof(TemporarySlot::path)) return nullptr;
    InstallOnce();
    for (TemporarySlot& slot : gSlots) {
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot.path, path, length + 1);
        slot.kind = kind;
        slot.state.store(2);
        return &slot;
    }
    return nullptr;
}

char* ArmedPath(TemporarySlot* slot) {
    return slot->path;
}

void Disarm(TemporarySlot* slot) {
    if (slot != nullptr) slot->state.store(0);
}

void ArmTerminalRestore(int input, int output, const termios& mode, const char* leave) {
    InstallOnce();
    gTerminalArmed.store(0);
    gTerminalInput = input;
    gTerminalOutput = output;
    gTerminalMode = mode;
    gTerminalLeave = leave;
    gTerminalArmed.store(1);
}

void DisarmTerminalRestore() {
    gTerminalArmed.store(0);
}

void ReportEndingSignalsTo(int fd) {
    InstallOnce();
    gReportFd.store(fd);
}

void StopReportingEndingSignals() {
    gReportFd.store(-1);
}

}  // namespace files
