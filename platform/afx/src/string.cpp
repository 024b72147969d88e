// SPDX-License-Identifier: ISC
#include "afx/string.h"

#include <cwchar>
#include <vector>

namespace {

// Rewrites a format of the platform's wide printf into the C library's: the text conversions
// swap their default width, and the platform's integer size prefixes become standard ones.
std::wstring ToLibraryFormat(const wchar_t* format) {
    std::wstring out;
    for (const wchar_t* p = format; *p != 0; ++p) {
        out += *p;
        if (*p != L'%') continue;
        if (p[1] == L'%') {
            out += *++p;
            continue;
        }
        // Flags, width, precision: copied as they are.
        while (p[1] != 0 && std::wcschr(L"-+ #0123456789.*", p[1]) != nullptr) out += *++p;
        enum { None, Narrow, Wide } size = None;
        for (bool more = true; more && p[1] != 0;) {
            switch (p[1]) {
                case L'h':
                    size = Narrow, ++p;
                    if (p[1] != L's' && p[1] != L'c' && p[1] != L'S' && p[1] != L'C') out += L'h';
                    break;
                case L'l':
                case L'w':
                    size = Wide, ++p;
                    if (p[1] != L's' && p[1] != L'c' && p[1] != L'S' && p[1] != L'C') out += L'l';
                    break;
                case L'I':
                    if (p[2] == L'6' && p[3] == L'4') {
                        out += L"ll", p += 3;
                    } else if (p[2] == L'3' && p[3] == L'2') {
                        p += 3;
                    } else {
                        out += L'z', ++p;
                    }
                    break;
                case L'L':
                case L'q':
                case L'j':
                case L'z':
                case L't':
                    out += *++p;
                    break;
                default:
                    more = false;
            }
        }
        wchar_t conversion = p[1];
        if (conversion == 0) break;
        ++p;
        bool text =
            conversion == L's' || conversion == L'c' || conversion == L'S' || conversion == L'C';
        if (!text) {
            out += conversion;
            continue;
        }
        bool upper = conversion == L'S' || conversion == L'C';
        bool wide = size == Wide || (size == None && !upper);
        if (wide) out += L'l';
        out += (conversion == L's' || conversion == L'S') ? L's' : L'c';
    }
    return out;
}

}  // namespace

void CString::FormatV(const wchar_t* format, va_list args) {
    if (format == nullptr) {
        m_text.clear();
        return;
    }
    std::wstring libraryFormat = ToLibraryFormat(format);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buffer.data(), buffer.size(), libraryFormat.c_str(), copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size()) {
            m_text.assign(buffer.data(), static_cast<size_t>(n));
            return;
        }
        // vswprintf gives -1 both for a short buffer and for a bad argument; stop at a limit.
        if (buffer.size() >= (1u << 24)) {
            m_text.clear();
            return;
        }
        buffer.resize(buffer.size() * 4);
    }
}

void CString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...) {
    CString appended;
    va_list args;
    va_start(args, format);
    appended.FormatV(format, args);
    va_end(args);
    m_text += appended.m_text;
}

wchar_t* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        m_text.resize(std::wcslen(m_text.c_str()));
    } else {
        m_text.resize(static_cast<size_t>(newLength));
    }
}
