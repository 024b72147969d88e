// SPDX-License-Identifier: ISC
#include "winapi/codepage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "machine.h"
#include "winapi/lasterror.h"

namespace winapi {
namespace {

// Flags the platform accepts for each direction: for UTF-8 only the invalid-input check, for
// the ANSI code page also the ones that steer best-fit mapping, which UTF-8 never needs.
constexpr DWORD kWideFlagsAnsi = 0x670 | WC_ERR_INVALID_CHARS;
constexpr DWORD kWideFlagsUtf8 = WC_ERR_INVALID_CHARS;
constexpr DWORD kMultiByteFlagsAnsi = 0xF;
constexpr DWORD kMultiByteFlagsUtf8 = MB_ERR_INVALID_CHARS;

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// The input as a view: a length of -1 takes the text with its terminator.
template <typename Char>
std::basic_string_view<Char> Input(const Char* text, int length) {
    if (length == -1)
        return std::basic_string_view<Char>(text, std::char_traits<Char>::length(text) + 1);
    return std::basic_string_view<Char>(text, static_cast<size_t>(length));
}

}  // namespace
}  // namespace winapi

extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText,
                                          int wideLength, LPSTR multiByteText, int multiByteSize,
                                          LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (codePage != CP_ACP && codePage != CP_UTF8) return winapi::Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~(codePage == CP_UTF8 ? winapi::kWideFlagsUtf8 : winapi::kWideFlagsAnsi)) != 0)
        return winapi::Fail(ERROR_INVALID_FLAGS);
    // The default character is meaningless for UTF-8, and the platform refuses it there.
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))
        return winapi::Fail(ERROR_INVALID_PARAMETER);
    if (wideText == nullptr || wideLength == 0 || wideLength < -1 || multiByteSize < 0 ||
        (multiByteSize > 0 && multiByteText == nullptr))
        return winapi::Fail(ERROR_INVALID_PARAMETER);

    const std::wstring_view input = winapi::Input(wideText, wideLength);
    const std::string replacement =
        defaultChar != nullptr ? std::string(defaultChar) : std::string("\xEF\xBF\xBD");
    std::string output;
    bool replaced = false;
    for (wchar_t c : input) {
        if (winapi::IsScalarValue(c)) {
            output += winapi::WideToUtf8(std::wstring_view(&c, 1));
            continue;
        }
        if (flags & WC_ERR_INVALID_CHARS) return winapi::Fail(ERROR_NO_UNICODE_TRANSLATION);
        output += replacement;
        replaced = true;
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = replaced ? TRUE : FALSE;
    if (multiByteSize == 0) return static_cast<int>(output.size());
    if (output.size() > static_cast<size_t>(multiByteSize)) {
        // Whole characters only: the cut never falls inside one.
        size_t fits = static_cast<size_t>(multiByteSize);
        while (fits > 0 && (static_cast<unsigned char>(output[fits]) & 0xC0) == 0x80) --fits;
        std::memcpy(multiByteText, output.data(), fits);
        return winapi::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(multiByteText, output.data(), output.size());
    return static_cast<int>(output.size());
}

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteText,
                                          int multiByteLength, LPWSTR wideText, int wideSize) {
    if (codePage != CP_ACP && codePage != CP_UTF8) return winapi::Fail(ERROR_INVALID_PARAMETER);
    if ((flags &
         ~(codePage == CP_UTF8 ? winapi::kMultiByteFlagsUtf8 : winapi::kMultiByteFlagsAnsi)) != 0)
        return winapi::Fail(ERROR_INVALID_FLAGS);
    if (multiByteText == nullptr || multiByteLength == 0 || multiByteLength < -1 || wideSize < 0 ||
        (wideSize > 0 && wideText == nullptr))
        return winapi::Fail(ERROR_INVALID_PARAMETER);

    const std::string_view input = winapi::Input(multiByteText, multiByteLength);
    const std::wstring output = winapi::Utf8ToWide(input);
    // Valid UTF-8 is exactly what converts back to the same bytes; anything that was replaced
    // by U+FFFD does not.
    if ((flags & MB_ERR_INVALID_CHARS) && winapi::WideToUtf8(output) != input)
        return winapi::Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (wideSize == 0) return static_cast<int>(output.size());
    if (output.size() > static_cast<size_t>(wideSize)) {
        std::copy_n(output.begin(), wideSize, wideText);
        return winapi::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(output.begin(), output.end(), wideText);
    return static_cast<int>(output.size());
}
