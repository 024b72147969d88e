// SPDX-License-Identifier: ISC
// CString::Format follows the platform's wide printf, whose %s is wide text.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct FormatRow {
    const char* name;
    std::function<void(CString&)> format;
    const wchar_t* expected;
};

TEST(CStringTest, FormatTakesThePlatformsConversions) {
    const std::wstring long_text(1000, L'x');
    const FormatRow rows[] = {
        {"rate label", [](CString& s) { s.Format(L"%s%.1f Hz", L"", 25 / 10.0); }, L"2.5 Hz"},
        {"depth label", [](CString& s) { s.Format(L"%s%.1f ms", L"", 9.7785); }, L"9.8 ms"},
        {"percent", [](CString& s) { s.Format(L"%d%%", 100 - 10 * 3); }, L"70%"},
        {"wide and narrow text",
         [](CString& s) { s.Format(L"%s|%S|%hs|%ls|%ws", L"a", "b", "c", L"d", L"e"); },
         L"a|b|c|d|e"},
        {"characters", [](CString& s) { s.Format(L"%c%C%hc%lc", L'w', 'n', 'h', L'l'); }, L"wnhl"},
        {"sizes",
         [](CString& s) { s.Format(L"%I64d %I32u %Iu %ld", 1LL << 40, 7u, size_t{9}, 5L); },
         L"1099511627776 7 9 5"},
        {"width and flags",
         [](CString& s) { s.Format(L"[%5.2f|%-4d|%04x|%*d]", 3.14159, 7, 255, 3, 1); },
         L"[ 3.14|7   |00ff|  1]"},
        {"non-ASCII",
         [](CString& s) { s.Format(L"%s %s", L"Tiefe", L"Frequenz \u00e4\u00f6\u00fc"); },
         L"Tiefe Frequenz \u00e4\u00f6\u00fc"},
        {"longer than any first buffer", [&](CString& s) { s.Format(L"<%s>", long_text.c_str()); },
         nullptr},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.name);
        CString s(L"previous text");
        row.format(s);
        std::wstring expected = row.expected != nullptr ? row.expected : L"<" + long_text + L">";
        EXPECT_EQ(std::wstring(s.GetString()), expected);
        EXPECT_EQ(s.GetLength(), static_cast<int>(expected.size()));
    }
}

TEST(CStringTest, AppendBufferAndCompare) {
    CString s(L"Dry");
    s += L':';
    s.AppendFormat(L" %d%%", 50);
    EXPECT_TRUE(s == L"Dry: 50%");
    wchar_t* buffer = s.GetBuffer(32);
    wcscpy(buffer, L"Wet");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_TRUE(s == CString(L"Wet"));
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(static_cast<const wchar_t*>(s), L"");
}

}  // namespace
