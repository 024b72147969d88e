// SPDX-License-Identifier: ISC
// The platform's <windows.h>, and one difference of this project's own: an INI file that the
// profile writers create is a Unicode one. The platform's WritePrivateProfileStringW and
// WritePrivateProfileStructW create a new file in the ANSI code page, where a section or key name
// outside it is lost ("Vibrato 日本" stored as "[Vibrato ??]"); they keep the encoding of a file
// that exists, and one that starts with a UTF-16LE byte-order mark is written in UTF-16LE. So the
// two names below first create a missing file with that mark alone, then call the platform's
// function; an existing file is left in its encoding.
#pragma once

#include_next <windows.h>

extern "C" {
BOOL WINAPI VibratoWritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                              LPCWSTR fileName);
BOOL WINAPI VibratoWritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size,
                                              LPCWSTR fileName);
}

#define WritePrivateProfileStringW VibratoWritePrivateProfileStringW
#define WritePrivateProfileStructW VibratoWritePrivateProfileStructW
