#include "host/PendingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "host/Errors.h"

namespace host {

// The temporary files a signal handler may have to remove, one slot per file being written
// (several when files are processed at once). The handler may use only async-signal-safe calls,
// so each name lives in a fixed buffer and is armed by a lock-free flag.
struct PendingSlot {
    char name[PATH_MAX + 64] = {};
    std::atomic<int> state{0};  // 0 free, 1 taken, 2 armed: the name is complete
};

namespace {
// Zero at load, without a constructor: a constructor would write every slot's flag at start-up,
// a page each, for a megabyte that a run mostly never touches.
constinit PendingSlot gPending[PendingOutput::kMaxPending];
static_assert(std::atomic<int>::is_always_lock_free);

// ".NAME." before the six characters of mkostemp: a long NAME is cut so that the temporary name
// still fits where the target's does.
constexpr size_t kTemporaryExtra = 2 + 6;

void RemovePendingAndDie(int signal) {
    for (PendingSlot& slot : gPending) {
        if (slot.state.load() == 2) unlink(slot.name);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

PendingSlot* TakeSlot() {
    for (PendingSlot& slot : gPending) {
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1)) return &slot;
    }
    return nullptr;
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

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
}  // namespace

PendingOutput::PendingOutput(const std::string& target, const std::string& input,
                             SpecialFiles special)
    : target_(target) {
    if (!input.empty() && SameFile(target, input)) {
        throw HostError("the output " + target + " is the input file; it is never overwritten");
    }
    const ResolvedTarget resolved = ResolveTarget(target);
    if (resolved.kind == TargetKind::Special && special == SpecialFiles::WriteThrough) {
        fd_ = open(resolved.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw HostError(WithErrno("cannot write " + target, errno));
        return;
    }
    RequireReplaceable(resolved, target);
    Open(resolved);
}

PendingOutput::PendingOutput(const ResolvedTarget& resolved, const std::string& target)
    : target_(target) {
    Open(resolved);
}

void PendingOutput::Open(const ResolvedTarget& resolved) {
    std::string base = std::filesystem::path(resolved.path).filename().string();
    if (base.size() + kTemporaryExtra > NAME_MAX) base.resize(NAME_MAX - kTemporaryExtra);
    const std::string name = resolved.folder + "/." + base + ".XXXXXX";
    if (name.size() >= sizeof(PendingSlot::name)) {
        throw HostError("cannot write " + target_ +
                        ": its path is longer than the system allows; choose a shorter one");
    }

    InstallSignalCleanup();
    slot_ = TakeSlot();
    if (slot_ == nullptr) throw HostError("too many output files are being written at once");
    // Build the template in the handler's buffer and arm it before the file exists, so that the
    // name is in place the moment it does.
    std::memcpy(slot_->name, name.c_str(), name.size() + 1);
    slot_->state.store(2);
    fd_ = mkostemp(slot_->name, O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        ReleaseSlot();
        throw HostError(WithErrno("cannot write " + target_ +
                                      ": no temporary file can be made in " + resolved.folder,
                                  error) +
                        " (the output is written there first and then renamed)");
    }
    temporary_ = slot_->name;
    const bool exists = resolved.kind == TargetKind::Regular;
    fchmod(fd_, exists ? resolved.status.st_mode & 07777 : NewFileMode());
    // A privileged writer keeps the file its owner's; for anyone else this fails harmlessly.
    if (exists && (resolved.status.st_uid != geteuid() || resolved.status.st_gid != getegid())) {
        [[maybe_unused]] const int ignored =
            fchown(fd_, resolved.status.st_uid, resolved.status.st_gid);
    }
    // The rename goes to the file the links name, never over a link.
    targetPath_ = resolved.path;
}

PendingOutput::~PendingOutput() {
    if (!committed_) Discard();
}

void PendingOutput::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    ReleaseSlot();
}

void PendingOutput::ReleaseSlot() {
    if (slot_ != nullptr) slot_->state.store(0);
    slot_ = nullptr;
}

void PendingOutput::Commit() {
    const int fd = fd_;
    fd_ = -1;
    const bool flushed = writesThrough() || fsync(fd) == 0;
    const int flushError = errno;
    if (close(fd) != 0 || !flushed) {
        const int error = flushed ? errno : flushError;
        Discard();
        throw HostError(WithErrno("cannot write " + target_, error));
    }
    if (!writesThrough() && rename(temporary_.c_str(), targetPath_.c_str()) != 0) {
        const int error = errno;
        Discard();
        throw HostError(WithErrno("cannot write " + target_, error));
    }
    committed_ = true;
    ReleaseSlot();
}

}  // namespace host
