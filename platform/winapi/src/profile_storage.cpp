// SPDX-License-Identifier: ISC
#include "profile_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <optional>
#include <system_error>

#include "machine.h"
#include "platform/files/ReplacedFile.h"
#include "winapi/lasterror.h"

namespace winapi {

namespace {

BOOL Fail(int error) {
    SetLastError(ErrorFromErrno(error, ERROR_WRITE_FAULT));
    return FALSE;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result: a write error may surface only here.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// The whole file, or nullopt with errno set.
std::optional<std::string> ReadAll(const std::filesystem::path& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(count));
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

}  // namespace

std::filesystem::path ProfilePath(LPCWSTR fileName) {
    if (fileName == nullptr || *fileName == L'\0') return {};
    if (IsBareFileName(fileName)) return WindowsFolder() / NativePath(fileName);
    return NativePath(fileName);
}

IniDocument ReadProfile(const std::filesystem::path& path) {
    std::optional<std::string> bytes = ReadAll(path);
    return bytes ? IniDocument::Parse(*bytes) : IniDocument();
}

BOOL UpdateProfile(const std::filesystem::path& requested,
                   const std::function<bool(IniDocument&)>& change) {
    try {
        files::ResolvedPath target = files::ResolveLinks(requested.string());
        // Every writer of profile files in the folder takes this lock, so that the read, change
        // and rename of one writer never interleave with another's.
        const files::FolderLock lock(target.folder);
        // Another writer may have replaced the file while this one waited.
        target = files::ResolveLinks(requested.string());
        const bool exists = target.kind != files::TargetKind::Missing;
        if (target.kind == files::TargetKind::Folder) return Fail(EISDIR);
        // A file that nobody may write is read-only, also for a privileged user, as a file with
        // the read-only attribute is on the platform.
        if (exists &&
            ((target.status.st_mode & 0222) == 0 || ::access(target.path.c_str(), W_OK) != 0)) {
            return Fail(EACCES);
        }
        IniDocument doc;
        if (exists) {
            std::optional<std::string> bytes = ReadAll(target.path);
            if (!bytes) return Fail(errno);
            doc = IniDocument::Parse(*bytes);
        }
        if (!change(doc)) return TRUE;
        files::ReplacementFile replacement(target, &lock);
        if (!WriteAll(replacement.fd(), doc.Serialize())) return Fail(errno);
        replacement.Commit();
        return TRUE;
    } catch (const std::system_error& error) {
        return Fail(error.code().value());
    }
}

}  // namespace winapi
