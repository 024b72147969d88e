// SPDX-License-Identifier: ISC
// Private-profile (INI) files, with the platform's documented behaviour: case-insensitive
// sections and keys, white space trimmed around keys and values, one pair of surrounding quotes
// dropped from a value, comment lines (';'), and a missing file or section giving the default.
//
// Files are UTF-8 (with or without a byte-order mark) or UTF-16LE with a byte-order mark and are
// written back in the encoding they came in (UTF-8 for a new file); lines that a write does not
// touch keep their bytes. Every write replaces the file atomically under an exclusive lock, so a
// reader never sees a partial file and concurrent writers (threads or processes) lose nothing. A
// bare file name means a file in the Windows folder under the machine root.
//
// Any thread may call these functions; all strings are the caller's and are only read during the
// call. Nothing is cached between calls: each call reads the file as it is on disk.
#pragma once

#include "winapi/types.h"

extern "C" {
// The value of a key as an unsigned integer: optional white space and sign, an optional "0x"
// prefix, then digits up to the first other character, modulo 2^32. `defaultValue` when the key
// is missing or its value is empty; a value without digits reads as 0.
WINAPI_EXPORT UINT WINAPI GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, INT defaultValue,
                                                LPCWSTR fileName);
// The value of a key, or `defaultValue` without its trailing spaces (null: empty) when it is
// missing. A null `keyName` lists the section's keys, a null `appName` the file's sections, each
// name followed by a null character and the list by another. Returns the characters written
// without the final null; a value cut to fit returns size - 1, a list cut to fit size - 2.
WINAPI_EXPORT DWORD WINAPI GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                    LPCWSTR defaultValue, LPWSTR returnedString,
                                                    DWORD size, LPCWSTR fileName);
// Fills `data` with `sizeData` bytes stored by WritePrivateProfileStructW. FALSE, with `data`
// untouched, when the stored text has the wrong length (ERROR_BAD_LENGTH, also for a missing
// key) or a wrong digit or checksum (ERROR_INVALID_DATA).
WINAPI_EXPORT BOOL WINAPI GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                   UINT sizeData, LPCWSTR fileName);
// Sets a key; a null `value` deletes the key, a null `keyName` the whole section. FALSE with the
// last-error code set, and the file as it was, when the file cannot be replaced (read-only file,
// missing or read-only folder, full disk) or when a name or value holds a line break, or a key
// '=' or a leading '[' or ';' (ERROR_INVALID_PARAMETER), which would not read back as written,
// or a wide character that is not a Unicode character (ERROR_NO_UNICODE_TRANSLATION).
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                     LPCWSTR value, LPCWSTR fileName);
// Stores `sizeData` bytes as upper-case hexadecimal, two digits per byte, followed by their sum
// modulo 256 in the same form. A null `data` deletes the key. Failures as for
// WritePrivateProfileStringW.
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                     UINT sizeData, LPCWSTR fileName);
}
