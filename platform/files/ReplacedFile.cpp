// SPDX-License-Identifier: ISC
#include "platform/files/ReplacedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files/FatalSignals.h"

namespace files {

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;
// What marks a temporary file as one of ours: ".NAME" + kMarker + six characters.
constexpr char kMarker[] = ".vibrato-";
constexpr size_t kRandom = 6;
constexpr size_t kExtra = 1 + sizeof kMarker - 1 + kRandom;

[[noreturn]] void Fail(int error, const std::string& step) {
    throw std::system_error(error, std::generic_category(), step);
}

std::string FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path().string() : ".";
}

bool IsOurTemporaryName(const char* name) {
    const size_t length = std::strlen(name);
    if (name[0] != '.' || length < kExtra + 1) return false;
    const char* marker = name + length - kRandom - (sizeof kMarker - 1);
    return std::strncmp(marker, kMarker, sizeof kMarker - 1) == 0;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Removes the files in a folder, then the folder.
void RemoveFolderAt(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* folder = fdopendir(fd)) {
            while (const dirent* entry = readdir(folder)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    unlinkat(dirfd(folder), entry->d_name, 0);
            }
            closedir(folder);
        } else {
            close(fd);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Under the folder's lock: removes what writers that were killed left in `folder`. A temporary
// file is its writer's as long as the writer lives and holds its lock; a staged folder lives only
// while its writer holds the folder's lock, so one found here has no writer.
void SweepLeftovers(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        if (!IsOurTemporaryName(entry->d_name)) continue;
        const int fd =
            openat(dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        if (fstat(fd, &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                close(fd);
                RemoveFolderAt(dirfd(listing), entry->d_name);
                continue;
            }
            if (S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // Still the file that was locked: not a new one made under the same name.
                struct stat now {};
                if (fstatat(dirfd(listing), entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                    now.st_ino == status.st_ino && now.st_dev == status.st_dev) {
                    unlinkat(dirfd(listing), entry->d_name, 0);
                }
            }
        }
        close(fd);
    }
    closedir(listing);
}

void SyncFolder(const std::string& folder) {
    const Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) Fail(errno, "cannot open the folder " + folder + " to flush it");
    // EINVAL: the file system has nothing to flush for a folder.
    if (fsync(fd.get()) != 0 && errno != EINVAL) Fail(errno, "cannot flush the folder " + folder);
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void CopyBytes(const std::string& from, int to) {
    const Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) Fail(errno, "cannot read " + from);
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(source.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail(errno, "cannot read " + from);
        if (got == 0) return;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = write(to, chunk + done, static_cast<size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) Fail(errno, "cannot copy " + from);
            done += written;
        }
    }
}

}  // namespace

ResolvedPath ResolveLinks(const std::string& given) {
    std::filesystem::path path(given);
    ResolvedPath resolved;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) Fail(errno, "cannot look at " + path.string());
            break;  // a new file, or a link to one: it is made where the link points
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved.status = status;
            resolved.kind = S_ISREG(status.st_mode)   ? TargetKind::Regular
                            : S_ISDIR(status.st_mode) ? TargetKind::Folder
                                                      : TargetKind::Special;
            break;
        }
        if (links == kMaxLinks) Fail(ELOOP, "cannot follow the links of " + given);
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) Fail(error.value(), "cannot read the link " + path.string());
        path = next.is_absolute() ? next : std::filesystem::path(FolderOf(path)) / next;
    }
    resolved.path = path.string();
    resolved.folder = FolderOf(resolved.path);
    return resolved;
}

FolderLock::FolderLock(const std::string& folder)
    : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) Fail(errno, "cannot open the folder " + folder);
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        close(fd_);
        Fail(error, "cannot lock the folder " + folder);
    }
}

FolderLock::~FolderLock() {
    close(fd_);  // also releases the lock
}

ReplacementFile::ReplacementFile(const ResolvedPath& target, const FolderLock* held, Shape shape,
                                 bool copyExisting)
    : target_(target), shape_(shape) {
    if (held == nullptr) {
        const FolderLock lock(target.folder);
        Create(target, copyExisting);
    } else {
        Create(target, copyExisting);
    }
}

void ReplacementFile::Create(const ResolvedPath& target, bool copyExisting) {
    SweepLeftovers(target.folder);
    std::string base = std::filesystem::path(target.path).filename().string();
    if (base.size() + kExtra > NAME_MAX) base.resize(NAME_MAX - kExtra);
    const std::string name = target.folder + "/." + base + kMarker + std::string(kRandom, 'X');
    slot_ = ArmTemporary(name.c_str(),
                         shape_ == Shape::File ? TemporaryKind::File : TemporaryKind::Folder);
    if (slot_ == nullptr)
        Fail(ENAMETOOLONG, "too many files are being written at once, or " + name +
                               " is longer than the system allows");
    // The name is armed before the file exists, so that it is covered from its first moment.
    char* armed = ArmedPath(slot_);
    const bool exists = target.kind == TargetKind::Regular;
    const mode_t mode = exists ? target.status.st_mode & 07777 : NewFileMode();
    if (shape_ == Shape::File) {
        fd_ = mkostemp(armed, O_CLOEXEC);
        if (fd_ < 0) {
            const int error = errno;
            Disarm(slot_);
            slot_ = nullptr;
            Fail(error, "no temporary file can be made in " + target.folder);
        }
        temporary_ = file_ = armed;
        // The mark of a live writer, for the sweep of other writers.
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            Discard();
            Fail(error, "cannot lock the temporary file " + temporary_);
        }
    } else {
        if (mkdtemp(armed) == nullptr) {
            const int error = errno;
            Disarm(slot_);
            slot_ = nullptr;
            Fail(error, "no temporary folder can be made in " + target.folder);
        }
        temporary_ = armed;
        file_ = temporary_ + "/" + std::filesystem::path(target.path).filename().string();
        fd_ = open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            const int error = errno;
            Discard();
            Fail(error, "no temporary file can be made in " + temporary_);
        }
    }
    try {
        if (fchmod(fd_, mode) != 0) Fail(errno, "cannot set the mode of " + file_);
        // A privileged writer keeps the file its owner's; anyone else makes it their own.
        if (exists && (target.status.st_uid != geteuid() || target.status.st_gid != getegid()) &&
            fchown(fd_, target.status.st_uid, target.status.st_gid) != 0 && geteuid() == 0) {
            Fail(errno, "cannot give " + file_ + " the owner of " + target.path);
        }
        if (copyExisting && exists) CopyBytes(target.path, fd_);
    } catch (...) {
        Discard();
        throw;
    }
}

ReplacementFile::~ReplacementFile() {
    if (!committed_) Discard();
}

void ReplacementFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        if (shape_ == Shape::File) {
            unlink(temporary_.c_str());
        } else {
            RemoveFolderAt(AT_FDCWD, temporary_.c_str());
        }
    }
    temporary_.clear();
    Disarm(slot_);
    slot_ = nullptr;
}

void ReplacementFile::Commit() {
    try {
        if (shape_ == Shape::StagedInFolder) {
            // The writer may have replaced the file; what is there now is what goes to the disk.
            close(fd_);
            fd_ = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) Fail(errno, "cannot open " + file_);
        }
        if (fsync(fd_) != 0) Fail(errno, "cannot flush " + file_);
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) Fail(errno, "cannot close " + file_);
        if (rename(file_.c_str(), target_.path.c_str()) != 0) {
            Fail(errno, "cannot rename " + file_ + " to " + target_.path);
        }
        if (shape_ == Shape::File) temporary_.clear();
        SyncFolder(target_.folder);
    } catch (...) {
        Discard();
        throw;
    }
    committed_ = true;
    if (shape_ == Shape::StagedInFolder) RemoveFolderAt(AT_FDCWD, temporary_.c_str());
    Disarm(slot_);
    slot_ = nullptr;
}

}  // namespace files
