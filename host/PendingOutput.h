// SPDX-License-Identifier: ISC
// The output file while it is being written, by the rule of ReplacedFile.h: a temporary file in
// the target's folder that becomes the target by one rename at the end. Until then the target is
// untouched, and the temporary file goes away on every other way out: an exception, a failed
// write, every signal of platform/files/FatalSignals.h; several may be pending at once. A device
// or FIFO is written through instead, when the caller allows it.
#pragma once

#include <memory>
#include <string>

#include "host/ReplacedFile.h"

namespace host {

enum class SpecialFiles { Refuse, WriteThrough };

class PendingOutput {
  public:
    // Creates the temporary file (or opens the device). Throws HostError when `target` cannot be
    // written (see RequireReplaceable) or when it names the same file as `input`, which is never
    // overwritten.
    PendingOutput(const std::string& target, const std::string& input,
                  SpecialFiles special = SpecialFiles::Refuse);
    // As above for a target already resolved (and checked) by the caller, who may hold the lock
    // of its folder.
    PendingOutput(const ResolvedTarget& resolved, const std::string& target,
                  const files::FolderLock* held = nullptr);
    ~PendingOutput();  // removes the temporary file unless Commit() succeeded
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    int fd() const { return fd_; }
    const std::string& target() const { return target_; }
    // True when the output goes straight into a device or FIFO, which cannot be taken back.
    bool writesThrough() const { return replacement_ == nullptr; }

    // Flushes and closes the temporary file and renames it to the target. Throws HostError on
    // failure, and the temporary file is removed.
    void Commit();

  private:
    void Open(const ResolvedTarget& resolved, const files::FolderLock* held);

    std::string target_;
    std::unique_ptr<files::ReplacementFile> replacement_;
    int fd_ = -1;  // the temporary file's, or the device's
};

}  // namespace host
