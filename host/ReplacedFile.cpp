// SPDX-License-Identifier: ISC
#include "host/ReplacedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/Errors.h"

namespace host {

namespace {
std::string FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path().string() : ".";
}

std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}
}  // namespace

std::string SpecialKindName(const struct stat& status) {
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISCHR(status.st_mode)) return "a character device";
    if (S_ISBLK(status.st_mode)) return "a block device";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    return "not a regular file";
}

ResolvedTarget ResolveTarget(const std::string& target) {
    // A device, FIFO or socket is opened by the name given, which the system resolves itself:
    // /dev/stdout names a pipe through links that are no paths.
    if (struct stat status{}; stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
                              !S_ISDIR(status.st_mode)) {
        ResolvedTarget resolved;
        resolved.path = target;
        resolved.folder = FolderOf(target);
        resolved.kind = TargetKind::Special;
        resolved.status = status;
        return resolved;
    }
    ResolvedTarget resolved;
    try {
        resolved = files::ResolveLinks(target);
    } catch (const std::system_error& error) {
        if (error.code().value() == ELOOP) {
            throw HostError("cannot write " + target +
                            ": its symbolic links form a loop or a chain too long to follow");
        }
        throw HostError(CannotWrite(target, error));
    }
    if (resolved.kind == TargetKind::Folder) {
        throw HostError("cannot write " + target + ": it is a folder; name a file in it");
    }
    struct stat folder {};
    std::string problem;
    if (stat(resolved.folder.c_str(), &folder) != 0) {
        problem = errno == ENOENT ? "does not exist"
                                  : std::string("cannot be used: ") + std::strerror(errno);
    } else if (!S_ISDIR(folder.st_mode)) {
        problem = "is not a folder";
    }
    if (!problem.empty()) {
        throw HostError("cannot write " + target + ": the folder " + resolved.folder + " " +
                        problem + "; create it or choose another");
    }
    return resolved;
}

void RequireReplaceable(const ResolvedTarget& resolved, const std::string& target) {
    if (resolved.kind == TargetKind::Special) {
        throw HostError("cannot write " + target + ": it is " + SpecialKindName(resolved.status) +
                        ", not a regular file; name a regular file");
    }
    if (resolved.kind == TargetKind::Regular &&
        ((resolved.status.st_mode & 0222) == 0 || access(resolved.path.c_str(), W_OK) != 0)) {
        throw HostError("cannot write " + target + ": it is read-only (mode " +
                        OctalMode(resolved.status.st_mode) +
                        "); make it writable (chmod u+w) or choose another name");
    }
    if (access(resolved.folder.c_str(), W_OK | X_OK) != 0) {
        throw HostError(WithErrno("cannot write " + target +
                                      ": no new file can be made in its folder " + resolved.folder,
                                  errno) +
                        " (the file is written beside its old version and then renamed); make "
                        "the folder writable or choose another");
    }
}

std::unique_ptr<files::FolderLock> LockFolder(const std::string& folder,
                                              const std::string& target) {
    try {
        return std::make_unique<files::FolderLock>(folder);
    } catch (const std::system_error& error) {
        throw HostError(CannotWrite(target, error));
    }
}

std::string CannotWrite(const std::string& target, const std::exception& failure) {
    return "cannot write " + target + ": " + failure.what();
}

}  // namespace host
