// SPDX-License-Identifier: ISC
// Folders and file search: CreateDirectoryW, GetFileAttributesW, FindFirstFileW, FindNextFileW,
// FindClose. Paths take `\` and `/` alike as separators.
#pragma once

#include "winapi/types.h"

#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18L
#endif

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Accepted and ignored: the stand-in keeps no access control.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

extern "C" {

// Creates one folder level; `security` is ignored. Fails with ERROR_ALREADY_EXISTS when something
// of that name exists, ERROR_PATH_NOT_FOUND when the parent folder is missing, ERROR_ACCESS_DENIED
// when it may not be created.
WINAPI_EXPORT BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);

// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when nothing is there.
WINAPI_EXPORT DWORD WINAPI GetFileAttributesW(LPCWSTR path);

// Searches a folder for names matching the last component of `pattern`, where `*` stands for any
// run of characters and `?` for one, compared without regard to case; a component without
// wildcards names one entry. A pattern that ends with a separator matches nothing, as on the
// platform. The times are left zero. Fails (INVALID_HANDLE_VALUE) with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND.
WINAPI_EXPORT HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
// FALSE with ERROR_NO_MORE_FILES after the last match.
WINAPI_EXPORT BOOL WINAPI FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
WINAPI_EXPORT BOOL WINAPI FindClose(HANDLE search);
}
