// SPDX-License-Identifier: ISC
// What every family of the stand-in shares: the folder that plays the machine, native paths from
// the platform's path text, and the conversion between wide text and UTF-8. Internal to the
// library; nothing here is exported.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "winapi/types.h"

namespace winapi {

// The folder that plays the machine: $WINAPI_PREFIX when set and not empty, else
// $XDG_DATA_HOME/vibrato-machine (or ~/.local/share/vibrato-machine). Read on every call, so a
// process (a test) may point it elsewhere at any time.
std::filesystem::path MachineRoot();

// The Windows folder under the machine root, where a bare profile file name lives.
std::filesystem::path WindowsFolder();

// A native path from the platform's path text: `\` and `/` are both separators.
std::filesystem::path NativePath(std::wstring_view platformPath);

// True when the path text names a file without any folder ("plugin.ini").
bool IsBareFileName(std::wstring_view platformPath);

// Wide text to UTF-8 and back. Invalid code points (surrogates, beyond U+10FFFF) and malformed
// UTF-8 sequences become U+FFFD rather than failing, so that no input can stop a conversion.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

// True for a Unicode scalar value: not a surrogate and not past U+10FFFF.
bool IsScalarValue(char32_t c);

// Wide text from UTF-16 code units: a surrogate pair becomes one character, a lone surrogate
// U+FFFD.
std::wstring Utf16ToWide(std::u16string_view units);

// The platform's error code for a failed system call's errno; `otherwise` for the rest.
DWORD ErrorFromErrno(int code, DWORD otherwise);

// Names of sections, keys and registry values match whatever their letter case: the folded form
// of a text is the same for every spelling of it.
std::wstring FoldCase(std::wstring_view text);
// One character as FoldCase folds it.
wchar_t FoldCaseChar(wchar_t c);

}  // namespace winapi
