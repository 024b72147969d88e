// SPDX-License-Identifier: ISC
#include "host/PendingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/Errors.h"

namespace host {

namespace {
// Device and inode are compared, not the path text, so a hard link, symlink or other spelling of
// the input still matches. A target that does not exist yet fails stat and counts as different.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

PendingOutput::PendingOutput(const std::string& target, const std::string& input,
                             SpecialFiles special)
    : target_(target) {
    if (!input.empty() && SameFile(target, input)) {
        throw HostError("the output " + target + " is the input file; it is never overwritten");
    }
    const ResolvedTarget resolved = ResolveTarget(target);
    // Opened in place, with no O_CREAT, so the target must still exist; replacement_ stays empty
    // on this path.
    if (resolved.kind == TargetKind::Special && special == SpecialFiles::WriteThrough) {
        fd_ = open(resolved.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw HostError(WithErrno("cannot write " + target, errno));
        return;
    }
    RequireReplaceable(resolved, target);
    Open(resolved, nullptr);
}

// Runs neither the input check nor RequireReplaceable, so both are left to the caller.
PendingOutput::PendingOutput(const ResolvedTarget& resolved, const std::string& target,
                             const files::FolderLock* held)
    : target_(target) {
    Open(resolved, held);
}

void PendingOutput::Open(const ResolvedTarget& resolved, const files::FolderLock* held) {
    try {
        replacement_ = std::make_unique<files::ReplacementFile>(resolved, held);
    } catch (const std::system_error& error) {
        throw HostError(CannotWrite(target_, error) +
                        " (the output is written there first and then renamed)");
    }
    // Borrowed: the descriptor belongs to replacement_, which is why the destructor closes only a
    // written-through one.
    fd_ = replacement_->fd();
}

PendingOutput::~PendingOutput() {
    if (writesThrough() && fd_ >= 0) close(fd_);
}

void PendingOutput::Commit() {
    if (writesThrough()) {
        const int fd = fd_;
        // Cleared before close, so that when a failed close throws, the destructor does not close
        // the same number again.
        fd_ = -1;
        // close can be the first call to report a failed write, so its result counts.
        if (close(fd) != 0) throw HostError(WithErrno("cannot write " + target_, errno));
        return;
    }
    fd_ = -1;
    try {
        replacement_->Commit();
    } catch (const std::system_error& error) {
        throw HostError(CannotWrite(target_, error));
    }
}

}  // namespace host
