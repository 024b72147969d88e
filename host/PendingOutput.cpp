#include "host/PendingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "host/Errors.h"

namespace host {

namespace {
// The one temporary file a signal handler may have to remove. The handler may use only
// async-signal-safe calls, so the name lives in a fixed buffer and is armed by a flag.
char gPendingName[PATH_MAX + 64];
volatile std::sig_atomic_t gPendingArmed = 0;

void RemovePendingAndDie(int signal) {
    if (gPendingArmed) unlink(gPendingName);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallSignalCleanup() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The mode a newly created target would get: what it has if it exists, else 0666 less umask.
mode_t TargetMode(const std::string& target) {
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
}  // namespace

PendingOutput::PendingOutput(const std::string& target, const std::string& input)
    : target_(target) {
    if (SameFile(target, input)) {
        throw HostError("the output " + target + " is the input file; it is never overwritten");
    }
    struct stat status {};
    if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw HostError("cannot write " + target + ": it is a folder");
    }
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    std::string name = folder + "/." + path.filename().string() + ".XXXXXX";
    if (name.size() >= sizeof(gPendingName)) throw HostError("the output path is too long");

    InstallSignalCleanup();
    // Build the template in the handler's buffer, so that the name is in place the moment the
    // file exists.
    gPendingArmed = 0;
    std::memcpy(gPendingName, name.c_str(), name.size() + 1);
    gPendingArmed = 1;
    fd_ = mkostemp(gPendingName, O_CLOEXEC);
    if (fd_ < 0) {
        gPendingArmed = 0;
        throw HostError(WithErrno("cannot write " + target, errno));
    }
    temporary_ = gPendingName;
    fchmod(fd_, TargetMode(target));
}

PendingOutput::~PendingOutput() {
    if (!committed_) Discard();
}

void PendingOutput::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    unlink(temporary_.c_str());
    gPendingArmed = 0;
}

void PendingOutput::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        const int error = errno;
        Discard();
        throw HostError(WithErrno("cannot write " + target_, error));
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        throw HostError(WithErrno("cannot write " + target_, error));
    }
    committed_ = true;
    gPendingArmed = 0;
}

}  // namespace host
