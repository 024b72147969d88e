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

}  // namespace host
