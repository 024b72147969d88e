// Private-profile (INI) files, with the platform's documented behaviour: case-insensitive
// sections and keys, white space trimmed around keys and values, one pair of surrounding quotes
// dropped from a value, comment lines, and a missing file or section giving the default.
//
// Files are UTF-8 (with or without a byte-order mark) or UTF-16LE with a byte-order mark and are
// written back in the encoding they came in (UTF-8 for a new file). Every write replaces the file
// atomically under an exclusive lock. A bare file name means a file in the Windows folder under
// the machine root.
#pragma once

#include "winapi/types.h"

extern "C" {
WINAPI_EXPORT UINT WINAPI GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, INT defaultValue,
                                                LPCWSTR fileName);
WINAPI_EXPORT DWORD WINAPI GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                    LPCWSTR defaultValue, LPWSTR returnedString,
                                                    DWORD size, LPCWSTR fileName);
WINAPI_EXPORT BOOL WINAPI GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                   UINT sizeData, LPCWSTR fileName);
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                     LPCWSTR value, LPCWSTR fileName);
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                     UINT sizeData, LPCWSTR fileName);
}
