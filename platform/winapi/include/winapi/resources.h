// SPDX-License-Identifier: ISC
// Binary resources: FindResourceW, FindResourceExW, LoadResource, LockResource, SizeofResource.
//
// A module's resources are the entries of a compiled resource file in the standard binary format
// (.res, as `llvm-rc` and `rc` write it). A code module (Plugin.so, a program) gets them built in
// at link time and registered at load (WinapiRegisterModuleResources); a resource module loaded
// with LoadLibraryExW(..., LOAD_LIBRARY_AS_DATAFILE) is such a file read from disk.
#pragma once

#include "winapi/languages.h"
#include "winapi/types.h"

#ifndef ERROR_RESOURCE_LANG_NOT_FOUND
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#endif

#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKELANGID(primary, sub) ((WORD)((((WORD)(sub)) << 10) | (WORD)(primary)))
#define PRIMARYLANGID(lang) ((WORD)(lang)&0x3FF)
#define SUBLANGID(lang) ((WORD)(lang) >> 10)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_VERSION MAKEINTRESOURCEW(16)

extern "C" {

// `type` and `name` are an ordinal (MAKEINTRESOURCEW), "#123" for ordinal 123, or a name compared
// without regard to case. FindResourceW takes the language-neutral entry, then the user's default
// language (US English here), then English of any kind, then the entry with the lowest language
// ID. A null module means the running program. Fails with ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_RESOURCE_LANG_NOT_FOUND or ERROR_RESOURCE_DATA_NOT_FOUND
// (a module without resources or an unknown handle).
WINAPI_EXPORT HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
WINAPI_EXPORT HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name,
                                           WORD language);

// The entry's bytes, valid until the module is freed (data modules) or unloaded (code modules).
// Null with ERROR_RESOURCE_DATA_NOT_FOUND for a handle that is not one of `module`'s.
WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL data);
// The entry's byte count, 0 for an unknown handle.
WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// Not part of the platform: makes the compiled resource file `data` (`size` bytes, which must stay
// valid and unchanged until WinapiUnregisterModuleResources) the resources of the code module that
// holds the address `anyAddressInModule`. Returns FALSE, registering nothing, when the bytes are
// not a well-formed resource file. Called by the start-up code that the build generates for a
// module with a resource script; nothing else needs it.
WINAPI_EXPORT BOOL WINAPI WinapiRegisterModuleResources(const void* anyAddressInModule,
                                                        const BYTE* data, SIZE_T size);
WINAPI_EXPORT void WINAPI WinapiUnregisterModuleResources(const void* anyAddressInModule);
}
