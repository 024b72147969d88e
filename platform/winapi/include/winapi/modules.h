// SPDX-License-Identifier: ISC
// Modules: LoadLibraryExW, FreeLibrary, GetModuleHandleW, GetModuleFileNameW, and the shell's
// SHGetSpecialFolderPathW.
//
// A code module's handle is its load address, as on the platform: the running program's or a
// shared object's. LoadLibraryExW loads resource modules only, never code: a compiled resource
// file (.res) opened as data, whose resources FindResourceW then reads.
#pragma once

#include "winapi/types.h"

#ifndef ERROR_NOT_SUPPORTED
#define ERROR_NOT_SUPPORTED 50L
#endif

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_FLAG_CREATE 0x8000

extern "C" {

// Opens `fileName` as a resource module when `flags` holds LOAD_LIBRARY_AS_DATAFILE,
// LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE or LOAD_LIBRARY_AS_IMAGE_RESOURCE; `file` must be null. The
// whole file is read and checked at once; afterwards the module does not depend on it. A name with
// a folder is taken as it is (relative to the working folder when relative); a bare name is looked
// for beside the running program, then in the Windows folder's System32, then in the Windows
// folder, then in the working folder. Each call gives a new module, to be freed with FreeLibrary.
// Fails (null) with ERROR_MOD_NOT_FOUND for a missing file, ERROR_BAD_EXE_FORMAT for a file that is
// not a well-formed resource file, ERROR_NOT_SUPPORTED for a request to load code, and
// ERROR_INVALID_PARAMETER for a null name or a non-null `file`.
WINAPI_EXPORT HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);

// Frees a module that LoadLibraryExW loaded; its resources are gone afterwards. Code modules are
// not freed through it: FALSE with ERROR_INVALID_HANDLE, as for an unknown handle.
WINAPI_EXPORT BOOL WINAPI FreeLibrary(HMODULE module);

// Null gives the running program. Any other name fails with ERROR_MOD_NOT_FOUND.
WINAPI_EXPORT HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `moduleName` is an address and the result the code
// module that holds it; otherwise null names the running program. Code modules are not counted,
// so the reference flags change nothing. FALSE, storing null, with ERROR_MOD_NOT_FOUND otherwise.
WINAPI_EXPORT BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);

// The absolute native path of a code module (null: the running program), as wide text. When the
// path does not fit in `size` characters it is cut to size - 1 characters plus the terminator,
// the result is `size` and the last error ERROR_INSUFFICIENT_BUFFER. Otherwise the result is the
// length without the terminator. A data module or an unknown handle fails (0) with
// ERROR_MOD_NOT_FOUND.
WINAPI_EXPORT DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// Writes a special folder's native path into `path`, which holds MAX_PATH characters, and creates
// the folder first when `create` is TRUE (or CSIDL_FLAG_CREATE is set). CSIDL_COMMON_APPDATA is
// the machine root's ProgramData, CSIDL_WINDOWS its Windows folder. Returns FALSE, leaving `path`
// untouched, for another folder, when the folder is missing and not to be created (or cannot be),
// or when its path does not fit in MAX_PATH characters.
WINAPI_EXPORT BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
}
