// SPDX-License-Identifier: ISC
// Conversion between wide text and multi-byte text. CP_ACP, the ANSI code page, is UTF-8 here, so
// both code pages convert alike; no other code page is known.
//
// As on the platform: a length of -1 means a null-terminated input whose terminator is converted
// and counted too; an output size of 0 asks for the size needed and writes nothing; an output
// that is too small fails with ERROR_INSUFFICIENT_BUFFER after the whole characters that fit.
// Wide text is UTF-32 here, so a character beyond the basic plane counts as one wide character,
// not two.
#pragma once

#include "winapi/types.h"

#define CP_ACP 0
#define CP_UTF8 65001

// Fail with ERROR_NO_UNICODE_TRANSLATION on input that is not valid text, rather than replacing
// it with U+FFFD.
#define WC_ERR_INVALID_CHARS 0x00000080
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008

extern "C" {
WINAPI_EXPORT int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText,
                                             int wideLength, LPSTR multiByteText, int multiByteSize,
                                             LPCSTR defaultChar, BOOL* usedDefaultChar);
WINAPI_EXPORT int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteText,
                                             int multiByteLength, LPWSTR wideText, int wideSize);
}
