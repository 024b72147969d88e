// SPDX-License-Identifier: ISC
// Paths in the maker's shared data folder and beside the host's executable.
//
// Paths are joined with `\` and cut at the last `\` or `/`; both are separators on every platform
// the plug-in runs on. None of these functions limits the length of a path.
#pragma once

#include <windows.h>

#include <string>

namespace vibrato {

// The path of `fileName` in this product's folder of the maker's shared data folder:
// <common application data>\Kelvora\<product>\<fileName>. The two folders are created when
// missing, one level each; the file is neither created nor looked for. `productName` null means
// "Name" of section "General" of "appdatadefault.ini" beside the host's executable (default
// "Sonavell 5.0", at most 98 characters). Empty when `fileName` is null or the common application
// data folder is not available. `ownerWindow` goes to the shell.
std::wstring GetSharedDataPath(const wchar_t* fileName, const wchar_t* productName,
                               HWND ownerWindow);

// `fileName` beside the executable of `module` (null: the host's program), or `fileName` itself
// when it begins with a drive letter and a colon and has more after them.
std::wstring GetHostRelativePath(const wchar_t* fileName, HMODULE module);

// True when `path`, with or without one trailing separator, names an existing folder.
bool DirectoryExists(const wchar_t* path);

// A private-profile string read whole, however long it is.
std::wstring ReadWholeProfileText(const wchar_t* section, const wchar_t* key,
                                  const wchar_t* defaultValue, const std::wstring& fileName);

}  // namespace vibrato
