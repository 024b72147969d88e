// SPDX-License-Identifier: ISC
// The exported profile functions: argument rules, buffer rules and text forms. Files are read and
// replaced by profile_storage, parsed and edited by profile_document.
#include "winapi/profile.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <new>
#include <string>
#include <vector>

#include "machine.h"
#include "profile_storage.h"
#include "winapi/lasterror.h"

namespace winapi {
namespace {

// The value as the string functions hand it out: one pair of matching quotes, single or double,
// around the whole value is dropped.
std::wstring StripQuotes(std::wstring value) {
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A text into a caller's buffer: cut to size - 1 characters when it does not fit.
DWORD CopyText(std::wstring_view text, LPWSTR buffer, DWORD size) {
    if (text.size() < size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = L'\0';
        return static_cast<DWORD>(text.size());
    }
    std::copy_n(text.begin(), size - 1, buffer);
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
}

// A list of names, each ending in a null character, the list in a second one. A list that does
// not fit (the final null included, with one character to spare) is cut to size - 2 characters
// and ends in two nulls; the result is then size - 2.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR buffer, DWORD size) {
    std::wstring list;
    for (const std::wstring& name : names) {
        list += name;
        list += L'\0';
    }
    if (size < 2) {
        buffer[0] = L'\0';
        return 0;
    }
    if (list.size() + 1 < size) {
        std::copy(list.begin(), list.end(), buffer);
        buffer[list.size()] = L'\0';
        return static_cast<DWORD>(list.size());
    }
    std::copy_n(list.begin(), size - 2, buffer);
    buffer[size - 2] = L'\0';
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 2;
}

// Leading white space, an optional sign, an optional "0x", then digits up to the first character
// that is not one; the value wraps around modulo 2^32 like the platform's.
UINT ParseProfileInt(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    UINT base = 10;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    UINT value = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        UINT digit;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<UINT>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = static_cast<UINT>(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = static_cast<UINT>(c - L'A' + 10);
        else
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// The structure text: two upper-case hexadecimal digits per byte, then the checksum (the sum of
// the bytes modulo 256) in the same form.
std::wstring EncodeStruct(const BYTE* data, UINT size) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(2 * static_cast<size_t>(size) + 2);
    BYTE sum = 0;
    auto put = [&text](BYTE b) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    };
    for (UINT i = 0; i < size; ++i) {
        put(data[i]);
        sum = static_cast<BYTE>(sum + data[i]);
    }
    put(sum);
    return text;
}

// Line breaks would let a name or a value start lines of its own; a key that begins like a
// section header or a comment, or holds '=', would not read back as that key.
bool HasLineBreak(std::wstring_view text) {
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}
bool IsWritableKey(std::wstring_view key) {
    if (HasLineBreak(key) || key.find(L'=') != std::wstring_view::npos) return false;
    const size_t first = key.find_first_not_of(L" \t");
    return first == std::wstring_view::npos || (key[first] != L'[' && key[first] != L';');
}

// A wide character outside Unicode (a lone surrogate, a value past U+10FFFF) has no encoding in
// the file; writing a replacement would store a name or value other than the caller's.
bool HasNonCharacter(std::wstring_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](wchar_t c) { return !IsScalarValue(static_cast<char32_t>(c)); });
}

// What every write shares: the file's name, the Windows folder for a bare name, the change.
BOOL WriteProfile(LPCWSTR section, LPCWSTR key, const std::wstring* value, LPCWSTR fileName) {
    if (section == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::filesystem::path path = ProfilePath(fileName);
    if (path.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (HasLineBreak(section) || (key != nullptr && !IsWritableKey(key)) ||
        (value != nullptr && HasLineBreak(*value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (HasNonCharacter(section) || (key != nullptr && HasNonCharacter(key)) ||
        (value != nullptr && HasNonCharacter(*value))) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return FALSE;
    }
    if (IsBareFileName(fileName)) {
        std::error_code ignored;
        std::filesystem::create_directories(WindowsFolder(), ignored);
    }
    return UpdateProfile(path, [&](IniDocument& doc) {
        if (key == nullptr) return doc.DeleteSection(section);
        if (value == nullptr) return doc.DeleteKey(section, key);
        return doc.SetValue(section, key, *value);
    });
}

// The API reports memory running out as ERROR_NOT_ENOUGH_MEMORY and the call's failure result;
// no exception leaves it.
template <class Result, class Call>
Result ReportingMemoryShortage(Result failure, Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return failure;
    }
}

// GetPrivateProfileStructW once its arguments are known to be there.
BOOL ReadStruct(LPCWSTR section, LPCWSTR key, LPVOID data, UINT sizeData, LPCWSTR fileName) {
    const std::filesystem::path path = ProfilePath(fileName);
    const std::wstring text =
        path.empty() ? std::wstring() : ReadProfile(path).Value(section, key).value_or(L"");
    if (text.size() != 2 * static_cast<size_t>(sizeData) + 2) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    // Decoded aside first: a rejected structure leaves the caller's buffer untouched.
    std::vector<BYTE> bytes(sizeData + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        bytes[i] = static_cast<BYTE>(high << 4 | low);
    }
    BYTE sum = 0;
    for (UINT i = 0; i < sizeData; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
    if (sum != bytes[sizeData]) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (sizeData != 0) std::memcpy(data, bytes.data(), sizeData);
    return TRUE;
}

}  // namespace
}  // namespace winapi

using winapi::ProfilePath;
using winapi::ReadProfile;
using winapi::ReportingMemoryShortage;

extern "C" DWORD WINAPI GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                 LPCWSTR defaultValue, LPWSTR returnedString,
                                                 DWORD size, LPCWSTR fileName) {
    if (returnedString == nullptr || size == 0) return 0;
    const DWORD failed = ~DWORD{0};
    const DWORD copied = ReportingMemoryShortage(failed, [&] {
        const std::filesystem::path path = ProfilePath(fileName);
        const winapi::IniDocument doc = path.empty() ? winapi::IniDocument() : ReadProfile(path);
        if (appName == nullptr) return winapi::CopyList(doc.SectionNames(), returnedString, size);
        if (keyName == nullptr)
            return winapi::CopyList(doc.KeyNames(appName).value_or(std::vector<std::wstring>{}),
                                    returnedString, size);
        if (std::optional<std::wstring> value = doc.Value(appName, keyName))
            return winapi::CopyText(winapi::StripQuotes(std::move(*value)), returnedString, size);
        // The default loses its trailing spaces, as the platform's does.
        std::wstring_view fallback = defaultValue != nullptr ? defaultValue : L"";
        while (!fallback.empty() && fallback.back() == L' ') fallback.remove_suffix(1);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return winapi::CopyText(fallback, returnedString, size);
    });
    if (copied != failed) return copied;
    // Without memory nothing was read: an empty text, or an empty list.
    returnedString[0] = L'\0';
    if (appName == nullptr || keyName == nullptr) returnedString[std::min<DWORD>(1, size - 1)] = 0;
    return 0;
}

extern "C" UINT WINAPI GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, INT defaultValue,
                                             LPCWSTR fileName) {
    const auto fallback = static_cast<UINT>(defaultValue);
    if (appName == nullptr || keyName == nullptr) return fallback;
    return ReportingMemoryShortage(fallback, [&] {
        const std::filesystem::path path = ProfilePath(fileName);
        if (path.empty()) return fallback;
        const std::optional<std::wstring> value = ReadProfile(path).Value(appName, keyName);
        if (!value) return fallback;
        const std::wstring text = winapi::StripQuotes(*value);
        return text.empty() ? fallback : winapi::ParseProfileInt(text);
    });
}

extern "C" BOOL WINAPI GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                UINT sizeData, LPCWSTR fileName) {
    if (section == nullptr || key == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ReportingMemoryShortage(
        BOOL{FALSE}, [&] { return winapi::ReadStruct(section, key, data, sizeData, fileName); });
}

extern "C" BOOL WINAPI WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR value,
                                                  LPCWSTR fileName) {
    // All three null asks to flush a cache; nothing is cached here.
    if (appName == nullptr && keyName == nullptr && value == nullptr) return TRUE;
    return ReportingMemoryShortage(BOOL{FALSE}, [&] {
        const std::wstring text = value != nullptr ? value : L"";
        return winapi::WriteProfile(appName, keyName, value != nullptr ? &text : nullptr, fileName);
    });
}

extern "C" BOOL WINAPI WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                  UINT sizeData, LPCWSTR fileName) {
    return ReportingMemoryShortage(BOOL{FALSE}, [&] {
        const std::wstring text =
            data != nullptr ? winapi::EncodeStruct(static_cast<const BYTE*>(data), sizeData) : L"";
        return winapi::WriteProfile(section, key, data != nullptr ? &text : nullptr, fileName);
    });
}
