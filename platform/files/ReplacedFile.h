// SPDX-License-Identifier: ISC
// Replacing a file in one step, the one way every writer here does it:
// 1. resolve: every symbolic link is followed, so the file it names is replaced and the link stays;
// 2. lock: the folder is locked while the temporary file is made (and, for a read-change-replace,
//    for the whole change), so that two writers never lose each other's changes;
// 3. a temporary file ".NAME.vibrato-XXXXXX" beside the target, with the target's mode (and, for
//    a privileged writer, its owner), locked by its writer for as long as it lives;
// 4. fsync the file, rename it over the target, fsync the folder.
// Every step's result is checked; a failure throws std::system_error (errno, and the step as its
// text), and the target is then as it was. The temporary file goes on every other way out: the
// destructor, and every signal of FatalSignals.h. One that a killed run (SIGKILL) left is found by
// its name and its free lock, and removed by the next writer into the same folder; nothing else
// there is touched.
#pragma once

#include <sys/stat.h>

#include <string>

namespace files {

struct TemporarySlot;

enum class TargetKind { Missing, Regular, Special, Folder };

struct ResolvedPath {
    std::string path;    // the file itself, every link followed
    std::string folder;  // the folder it lives in, "." for a bare name
    TargetKind kind = TargetKind::Missing;
    struct stat status {};  // valid unless kind is Missing
};

// Follows the links of `path`; a missing file (or a link to one) resolves to where it would be
// made. Throws std::system_error: ELOOP for a loop or a chain too long to follow, else the error
// of looking at a link.
ResolvedPath ResolveLinks(const std::string& path);

// An exclusive lock on a folder, held by every writer that reads, changes and replaces a file in
// it. Throws std::system_error when the folder cannot be opened or locked.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

class ReplacementFile {
  public:
    // File: the temporary file is written through fd(). StagedInFolder: the temporary is a
    // folder ".NAME.vibrato-XXXXXX" holding the new file under the target's own name, at path(),
    // for writers that need a path and replace that file themselves (by this same rule, in
    // that folder); its folder is held by `held` for the object's whole life.
    enum class Shape { File, StagedInFolder };

    // `held` is the caller's lock on target.folder, if it holds one (StagedInFolder needs it);
    // else the folder is locked while the temporary file is made. `copyExisting` starts the
    // new file with the target's bytes.
    ReplacementFile(const ResolvedPath& target, const FolderLock* held = nullptr,
                    Shape shape = Shape::File, bool copyExisting = false);
    ~ReplacementFile();  // removes the temporary file unless Commit() succeeded
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return file_; }

    // fsync, close, rename over the target, fsync the folder. On failure the temporary file is
    // removed and the target left as it was.
    void Commit();

  private:
    void Create(const ResolvedPath& target, bool copyExisting);
    void Discard();

    ResolvedPath target_;
    Shape shape_;
    std::string temporary_;  // the file or folder to remove
    std::string file_;       // the new file
    int fd_ = -1;
    bool committed_ = false;
    TemporarySlot* slot_ = nullptr;
};

}  // namespace files
