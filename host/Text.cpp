// SPDX-License-Identifier: ISC
#include "host/Text.h"

#include <windows.h>

#include <climits>

#include "host/Errors.h"

namespace host {

namespace {
int Length(size_t size) {
    if (size > static_cast<size_t>(INT_MAX)) throw HostError("text too long to convert");
    return static_cast<int>(size);
}
}  // namespace

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = Length(text.size());
    std::string out(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), Length(out.size()), nullptr,
                        nullptr);
    return out;
}

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int length = Length(text.size());
    std::wstring out(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), Length(out.size()));
    return out;
}

bool IsUtf8(std::string_view text) {
    return Utf8FromWide(WideFromUtf8(text)) == text;
}

std::wstring WideFromUserText(std::string_view text, const std::string& what) {
    std::wstring wide = WideFromUtf8(text);
    if (Utf8FromWide(wide) != text) {
        throw HostError(what +
                        " is not valid UTF-8 text, so the plug-in, which takes names as "
                        "Unicode text, would get another name; rename it in UTF-8");
    }
    return wide;
}

}  // namespace host
