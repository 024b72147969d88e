// SPDX-License-Identifier: ISC
// Registry keys and values. Keys and values persist under the machine root across processes (in
// the database "registry.db" there); each change is atomic and safe against concurrent processes;
// value types and byte counts are kept exactly as written. Key paths and value names match
// whatever their letter case.
//
// Any thread may call these functions. An HKEY from RegOpenKeyExW or RegCreateKeyExW belongs to
// the caller until RegCloseKey; it names its key by path, so after the key is deleted it reports
// ERROR_KEY_DELETED. A handle allows what its access mask asks for: querying needs
// KEY_QUERY_VALUE (in KEY_READ), setting and deleting values KEY_SET_VALUE and creating subkeys
// KEY_CREATE_SUB_KEY (both in KEY_WRITE); the predefined roots allow everything. Results are
// error codes: ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_MORE_DATA when a value is
// larger than the buffer offered (the size needed is then in *dataSize), ERROR_ACCESS_DENIED for
// a right the handle lacks and for deleting a key that has subkeys, ERROR_BADDB when the store is
// not a readable database.
#pragma once

#include "winapi/types.h"

// Predefined root keys, with the platform's values (sign-extended on 64 bits).
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Access rights and options.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

extern "C" {
WINAPI_EXPORT LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired,
                                           PHKEY result);
WINAPI_EXPORT LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved,
                                             LPWSTR keyClass, DWORD options, REGSAM desired,
                                             LPSECURITY_ATTRIBUTES security, PHKEY result,
                                             LPDWORD disposition);
WINAPI_EXPORT LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved,
                                              LPDWORD type, LPBYTE data, LPDWORD dataSize);
WINAPI_EXPORT LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                                            const BYTE* data, DWORD dataSize);
WINAPI_EXPORT LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName);
WINAPI_EXPORT LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);
WINAPI_EXPORT LSTATUS WINAPI RegCloseKey(HKEY key);
}
