// SPDX-License-Identifier: ISC
// The one rule for every file the host writes over (audio outputs, XML presets, INI presets):
// - a symbolic link is followed, so the file it names is replaced and the link stays;
// - a regular file is replaced in one step, by platform/files/ReplacedFile.h (a temporary file
//   beside it, then a rename), keeping its mode and, for a privileged user, its owner; a file
//   that nobody may write is read-only,
//   for a privileged user too, and is refused;
// - a device, FIFO or socket is never replaced: what may write into one writes through it, and
//   everything else refuses it;
// - a folder is refused.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/files/ReplacedFile.h"

namespace host {

using files::TargetKind;
using ResolvedTarget = files::ResolvedPath;

// Follows the links of `target` (the name the user gave, used in messages). Throws HostError for a
// folder, a loop of links, a missing folder or a file that cannot be looked at.
ResolvedTarget ResolveTarget(const std::string& target);

// "a FIFO", "a character device", ...: what a special file is, for messages.
std::string SpecialKindName(const struct stat& status);

// Throws HostError, naming `target`, unless the file may be replaced by the rule above: a special
// file, a read-only file, a folder that cannot be written into.
void RequireReplaceable(const ResolvedTarget& resolved, const std::string& target);

// The lock of files::FolderLock on `folder`, for a change of `target`. Throws HostError when the
// folder cannot be locked.
std::unique_ptr<files::FolderLock> LockFolder(const std::string& folder, const std::string& target);

// "cannot write TARGET: <what the step said>", for a failure of the shared file routines.
std::string CannotWrite(const std::string& target, const std::exception& failure);

}  // namespace host
