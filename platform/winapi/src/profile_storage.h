// SPDX-License-Identifier: ISC
// Reading and replacing profile files on disk.
//
// A write never changes a file in place: under the folder's lock it reads the current contents,
// applies the change and replaces the file by platform/files/ReplacedFile.h (a temporary file
// beside it, flushed, renamed over the old file, the folder flushed). A reader therefore sees
// either the old or the new file, never a part of one, and needs no lock; two writers never lose
// each other's changes; a writer killed at any point leaves the old file or the new one.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "profile_document.h"
#include "winapi/types.h"

namespace winapi {

// The file that a profile function's file name names: a bare name lives in the Windows folder.
// Empty for a null or empty name.
std::filesystem::path ProfilePath(LPCWSTR fileName);

// The parsed file; an empty document when it is missing or unreadable.
IniDocument ReadProfile(const std::filesystem::path& path);

// Applies `change` to the current contents and replaces the file when `change` returns true.
// Returns FALSE with the last-error code set when the file cannot be replaced (read-only file,
// missing or read-only folder, full disk); the old file is then left as it was.
BOOL UpdateProfile(const std::filesystem::path& path,
                   const std::function<bool(IniDocument&)>& change);

}  // namespace winapi
