// SPDX-License-Identifier: ISC
// Conversion between wide and multi-byte text, for both code pages that are UTF-8 here.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>

namespace {

using namespace std::string_literals;

constexpr DWORD kSentinel = 0xDEADBEEF;
constexpr char kPoison = '\x5A';

TEST(WideCharToMultiByte, SizesTerminatorsAndShortBuffers) {
    struct Row {
        std::wstring text;
        int length;  // -1: up to and with the terminator
        int size;    // 0: ask for the size
        int result;
        std::string written;
        DWORD error;
    };
    const Row rows[] = {
        {L"50", -1, 0, 3, "", kSentinel},
        {L"50", -1, 3, 3, "50\0"s, kSentinel},
        {L"50", -1, 2, 0, "50", ERROR_INSUFFICIENT_BUFFER},
        {L"50", 2, 2, 2, "50", kSentinel},  // an explicit length converts no terminator
        {L"Gr\u00FC\u00DFe", 5, 0, 7, "", kSentinel},
        {L"Gr\u00FC\u00DFe", 5, 16, 7,
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         kSentinel},
        {L"\U0001F3B5", -1, 16, 5, "\xF0\x9F\x8E\xB5\0"s, kSentinel},
        // The cut never splits a character.
        {L"a\u00FC", -1, 2, 0, "a", ERROR_INSUFFICIENT_BUFFER},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), 1, 8, 3, "\xEF\xBF\xBD", kSentinel},
        {L"a\0b"s, 3, 8, 3, "a\0b"s, kSentinel},
    };
    for (UINT codePage : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_UTF8)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "code page " << codePage << " size " << row.size
                                            << " length " << row.length << " text " << row.written);
            std::array<char, 16> buffer;
            buffer.fill(kPoison);
            SetLastError(kSentinel);
            EXPECT_EQ(
                WideCharToMultiByte(codePage, 0, row.text.c_str(), row.length,
                                    row.size ? buffer.data() : nullptr, row.size, nullptr, nullptr),
                row.result);
            EXPECT_EQ(GetLastError(), row.error);
            EXPECT_EQ(std::string(buffer.data(), row.written.size()), row.written);
            for (size_t i = row.written.size(); i < buffer.size(); ++i)
                EXPECT_EQ(buffer[i], kPoison) << "written past the result at " << i;
        }
    }
}

TEST(WideCharToMultiByte, ArgumentsThePlatformRefuses) {
    char buffer[8];
    BOOL used = TRUE;
    const wchar_t lone[] = {static_cast<wchar_t>(0xDC00), 0};
    struct Row {
        UINT codePage;
        DWORD flags;
        LPCWSTR text;
        int length;
        BOOL* used;
        DWORD error;
    };
    const Row rows[] = {
        {1252, 0, L"x", -1, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, L"x", 0, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, nullptr, -1, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, L"x", -1, &used, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0x200, L"x", -1, nullptr, ERROR_INVALID_FLAGS},
        {CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, nullptr, ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "error " << row.error);
        SetLastError(kSentinel);
        EXPECT_EQ(WideCharToMultiByte(row.codePage, row.flags, row.text, row.length, buffer,
                                      sizeof buffer, nullptr, row.used),
                  0);
        EXPECT_EQ(GetLastError(), row.error);
    }
    // The ANSI code page takes the default-character arguments and reports their use.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ok", -1, buffer, sizeof buffer, nullptr, &used), 3);
    EXPECT_FALSE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, buffer, sizeof buffer, "?", &used), 2);
    EXPECT_TRUE(used);
    EXPECT_EQ(std::string(buffer, 2), "?\0"s);
}

TEST(MultiByteToWideChar, SizesTerminatorsAndInvalidInput) {
    struct Row {
        std::string text;
        int length;
        int size;
        DWORD flags;
        int result;
        std::wstring written;
        DWORD error;
    };
    const Row rows[] = {
        {"50", -1, 0, 0, 3, L"", kSentinel},
        {"50", -1, 3, 0, 3, L"50\0"s, kSentinel},
        {"50", -1, 2, 0, 0, L"50", ERROR_INSUFFICIENT_BUFFER},
        {"Gr\xC3\xBC", 4, 8, 0, 3, L"Gr\u00FC", kSentinel},
        {"\xF0\x9F\x8E\xB5", 4, 8, 0, 1, L"\U0001F3B5", kSentinel},
        {"a\0b"s, 3, 8, 0, 3, L"a\0b"s, kSentinel},
        {"a\xFF", 2, 8, 0, 2, L"a\uFFFD", kSentinel},
        {"a\xFF", 2, 8, MB_ERR_INVALID_CHARS, 0, L"", ERROR_NO_UNICODE_TRANSLATION},
        {"\xC0\xAF", 2, 8, MB_ERR_INVALID_CHARS, 0, L"", ERROR_NO_UNICODE_TRANSLATION},
        {"\xEF\xBF\xBD", 3, 8, MB_ERR_INVALID_CHARS, 1, L"\uFFFD", kSentinel},
        {"x", 0, 8, 0, 0, L"", ERROR_INVALID_PARAMETER},
    };
    for (UINT codePage : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_UTF8)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "code page " << codePage << " size " << row.size
                                            << " length " << row.length << " flags " << row.flags);
            std::array<wchar_t, 8> buffer;
            buffer.fill(L'\x5A5A');
            SetLastError(kSentinel);
            EXPECT_EQ(MultiByteToWideChar(codePage, row.flags, row.text.c_str(), row.length,
                                          row.size ? buffer.data() : nullptr, row.size),
                      row.result);
            EXPECT_EQ(GetLastError(), row.error);
            EXPECT_EQ(std::wstring(buffer.data(), row.written.size()), row.written);
            for (size_t i = row.written.size(); i < buffer.size(); ++i)
                EXPECT_EQ(buffer[i], L'\x5A5A') << "written past the result at " << i;
        }
    }
    SetLastError(kSentinel);
    wchar_t out[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "x", -1, out, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "x", -1, out, 4), 2);
}

}  // namespace
