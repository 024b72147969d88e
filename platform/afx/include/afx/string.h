// SPDX-License-Identifier: ISC
// CString: the class library's wide string, a value type over std::wstring.
//
// Format and FormatV follow the platform's wide printf: in a wide format, %s and %c take wide
// text and %S and %C narrow text (the reverse of the C library's wide printf, whose %s is
// narrow); %hs and %hc are always narrow, %ls, %ws, %lc and %wc always wide; %I64d and friends
// are 64-bit, %I32 32-bit and %I pointer-sized.
#pragma once

#include <cstdarg>
#include <string>

#include "afx/module_state.h"

class AFX_EXPORT CString {
  public:
    CString() = default;
    CString(const wchar_t* text)
        : m_text(text != nullptr ? text : L"") {}  // NOLINT: as the library
    CString(const wchar_t* text, int length) : m_text(text, static_cast<size_t>(length)) {}
    CString(const std::wstring& text) : m_text(text) {}  // NOLINT

    CString& operator=(const wchar_t* text) {
        m_text = text != nullptr ? text : L"";
        return *this;
    }
    operator const wchar_t*() const { return m_text.c_str(); }  // NOLINT: as the library
    const wchar_t* GetString() const { return m_text.c_str(); }
    const std::wstring& str() const { return m_text; }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    wchar_t GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }

    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const wchar_t* text) {
        if (text != nullptr) m_text += text;
        return *this;
    }
    CString& operator+=(wchar_t c) {
        m_text += c;
        return *this;
    }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const wchar_t* b) {
        return a.m_text == (b != nullptr ? b : L"");
    }

    // Replaces the text with the formatted arguments; see the head of this file for the format.
    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormat(const wchar_t* format, ...);

    // A buffer of at least minLength characters (plus the terminator) to write into; ReleaseBuffer
    // then takes the text up to its terminator, or newLength characters.
    wchar_t* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

  private:
    std::wstring m_text;
};
