// Conversion between wide text and multi-byte text. CP_ACP, the ANSI code page, is UTF-8 here.
#pragma once

#include "winapi/types.h"

#define CP_ACP 0
#define CP_UTF8 65001

extern "C" {
WINAPI_EXPORT int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText,
                                             int wideLength, LPSTR multiByteText,
                                             int multiByteSize, LPCSTR defaultChar,
                                             BOOL* usedDefaultChar);
WINAPI_EXPORT int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteText,
                                             int multiByteLength, LPWSTR wideText, int wideSize);
}
