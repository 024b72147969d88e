// SPDX-License-Identifier: ISC
// The profile functions as the platform documents them, checked against whole-file bytes after
// every write.
#include <windows.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../support/winapi_machine.h"

namespace {

using winapi_test::ReadBytes;
using winapi_test::WriteBytes;

constexpr DWORD kSentinel = 0xDEADBEEF;
constexpr wchar_t kPoison = static_cast<wchar_t>(0xCCCC);

// UTF-16LE bytes of text in the basic plane.
std::string Utf16(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

class ProfileTest : public winapi_test::TempMachine {
  protected:
    void SetUp() override {
        TempMachine::SetUp();
        file_ = root() / "test.ini";
        name_ = PlatformPath("test.ini");
    }
    std::string Bytes() const { return ReadBytes(file_); }
    void SetBytes(const std::string& bytes) const { WriteBytes(file_, bytes); }
    BOOL Write(LPCWSTR section, LPCWSTR key, LPCWSTR value) const {
        return WritePrivateProfileStringW(section, key, value, name_.c_str());
    }
    std::wstring Read(LPCWSTR section, LPCWSTR key, LPCWSTR fallback = L"default") const {
        std::array<wchar_t, 256> buffer{};
        const DWORD length = GetPrivateProfileStringW(section, key, fallback, buffer.data(),
                                                      buffer.size(), name_.c_str());
        return std::wstring(buffer.data(), length);
    }

    std::filesystem::path file_;
    std::wstring name_;
};

TEST_F(ProfileTest, EachWriteLeavesTheExpectedBytes) {
    struct Step {
        LPCWSTR section, key, value;
        const char* expected;
    };
    const Step steps[] = {
        {L"App1", L"key1", L"string1", "[App1]\r\nkey1=string1\r\n"},
        {L"App1", L"key2", L"string2", "[App1]\r\nkey1=string1\r\nkey2=string2\r\n"},
        {L"App2", L"key3", L"x", "[App1]\r\nkey1=string1\r\nkey2=string2\r\n[App2]\r\nkey3=x\r\n"},
        // Sections and keys match whatever their case; the file keeps its own spelling.
        {L"app1", L"KEY1", L"changed",
         "[App1]\r\nkey1=changed\r\nkey2=string2\r\n[App2]\r\nkey3=x\r\n"},
        {L"App1", L"key4", L"",
         "[App1]\r\nkey1=changed\r\nkey2=string2\r\nkey4=\r\n[App2]\r\nkey3=x\r\n"},
        // A null value deletes the key, twice as well as once.
        {L"App1", L"key2", nullptr, "[App1]\r\nkey1=changed\r\nkey4=\r\n[App2]\r\nkey3=x\r\n"},
        {L"App1", L"key2", nullptr, "[App1]\r\nkey1=changed\r\nkey4=\r\n[App2]\r\nkey3=x\r\n"},
        // A null key deletes the section with everything in it, whatever the value says.
        {L"App1", nullptr, L"ignored", "[App2]\r\nkey3=x\r\n"},
        {L"App2", L"key3", nullptr, "[App2]\r\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("expecting ") + step.expected);
        SetLastError(kSentinel);
        EXPECT_TRUE(Write(step.section, step.key, step.value));
        EXPECT_EQ(GetLastError(), kSentinel) << "a write that succeeds leaves the last error alone";
        EXPECT_EQ(Bytes(), step.expected);
    }
}

// A name given more than once: a key deleted goes from the first section of the name, every
// spelling of it; a section deleted goes wherever the name stands, with its body.
TEST_F(ProfileTest, DeletionsOfNamesGivenMoreThanOnce) {
    SetBytes(";top\r\n[A]\r\nk=1\r\nj=2\r\nK=3\r\n[b]\r\nk=4\r\n[ a ]\r\nk=5\r\n[B]\r\n");
    EXPECT_TRUE(Write(L"a", L"k", nullptr));
    EXPECT_EQ(Bytes(), ";top\r\n[A]\r\nj=2\r\n[b]\r\nk=4\r\n[ a ]\r\nk=5\r\n[B]\r\n");
    EXPECT_TRUE(Write(L"A", nullptr, nullptr));
    EXPECT_EQ(Bytes(), ";top\r\n[b]\r\nk=4\r\n[B]\r\n");
    EXPECT_TRUE(Write(L"b", nullptr, nullptr));
    EXPECT_EQ(Bytes(), ";top\r\n");
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAlone) {
    const std::string before = "[S]\r\nk=v\r\n";
    SetBytes(before);
    struct Case {
        LPCWSTR section, key, value;
        DWORD error;
    };
    const Case cases[] = {
        {nullptr, L"k", L"v", ERROR_FILE_NOT_FOUND},
        // Text that would start lines of its own, or not read back as the key it names.
        {L"S", L"k", L"v\r\n[Other]\r\nx=1", ERROR_INVALID_PARAMETER},
        {L"S\n[T]", L"k", L"v", ERROR_INVALID_PARAMETER},
        {L"S", L"a=b", L"v", ERROR_INVALID_PARAMETER},
        {L"S", L"[T]", L"v", ERROR_INVALID_PARAMETER},
        {L"S", L";k", L"v", ERROR_INVALID_PARAMETER},
        // Wide characters that are no character at all cannot be stored as they were given.
        {L"S", L"k\xD800", L"v", ERROR_NO_UNICODE_TRANSLATION},
        {L"S\xDFFF", L"k", L"v", ERROR_NO_UNICODE_TRANSLATION},
        {L"S", L"k", L"v\x110000", ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << c.error);
        SetLastError(kSentinel);
        EXPECT_FALSE(Write(c.section, c.key, c.value));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(Bytes(), before);
    }
    SetLastError(kSentinel);
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"v", L""));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // All three null only flushes: success, no change.
    EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, name_.c_str()));
    EXPECT_EQ(Bytes(), before);
}

TEST_F(ProfileTest, UntouchedLinesKeepTheirBytes) {
    // Comments, blank lines, odd spacing, a line without '=', an invalid UTF-8 byte, LF endings
    // and a last line without an ending.
    SetBytes(
        "; top comment\n\n[Main]\n  Rate = 5 \n; note\nunknown line\nweird\xFF=1\n\n[Other]\nx=1");
    ASSERT_TRUE(Write(L"main", L"rate", L"7"));
    ASSERT_TRUE(Write(L"Main", L"Depth", L"3"));
    ASSERT_TRUE(Write(L"Other", L"y", L"2"));
    EXPECT_EQ(Bytes(),
              "; top comment\n\n[Main]\nRate=7\n; note\nunknown line\nweird\xFF=1\nDepth=3\n\n"
              "[Other]\nx=1\ny=2\n");
    ASSERT_TRUE(Write(L"New", L"k", L"v"));
    EXPECT_EQ(Bytes(),
              "; top comment\n\n[Main]\nRate=7\n; note\nunknown line\nweird\xFF=1\nDepth=3\n\n"
              "[Other]\nx=1\ny=2\n[New]\nk=v\n");
    // Writing the value a key already has changes nothing.
    const auto stamp = std::filesystem::last_write_time(file_);
    ASSERT_TRUE(Write(L"Main", L"Rate", L"7"));
    EXPECT_EQ(std::filesystem::last_write_time(file_), stamp);
}

TEST_F(ProfileTest, FilesAreWrittenBackInTheirOwnEncoding) {
    SetBytes(
        "\xEF\xBB\xBF[Sec]\r\nName=Gr\xC3\xBC\xC3\x9F"
        "e\r\n");
    EXPECT_EQ(Read(L"Sec", L"Name"), L"Gr\u00FC\u00DFe");
    ASSERT_TRUE(Write(L"Sec", L"Name2", L"\u03A9"));
    EXPECT_EQ(Bytes(),
              "\xEF\xBB\xBF[Sec]\r\nName=Gr\xC3\xBC\xC3\x9F"
              "e\r\nName2=\xCE\xA9\r\n");

    const std::string bom = "\xFF\xFE";
    SetBytes(bom + Utf16(L"[Sec]\r\nName=Gr\u00FC\u00DFe\r\n"));
    EXPECT_EQ(Read(L"sec", L"NAME"), L"Gr\u00FC\u00DFe");
    // A character beyond the basic plane is one wide character here, a surrogate pair on disk.
    ASSERT_TRUE(Write(L"Sec", L"Note", L"\U0001F3B5"));
    EXPECT_EQ(Bytes(), bom + Utf16(L"[Sec]\r\nName=Gr\u00FC\u00DFe\r\nNote=") +
                           std::string("\x3C\xD8\xB5\xDF", 4) + Utf16(L"\r\n"));
    EXPECT_EQ(Read(L"Sec", L"Note"), L"\U0001F3B5");
    ASSERT_TRUE(Write(L"Sec", L"Name", L"x"));
    EXPECT_EQ(Bytes(), bom + Utf16(L"[Sec]\r\nName=x\r\nNote=") +
                           std::string("\x3C\xD8\xB5\xDF", 4) + Utf16(L"\r\n"));
}

// A UTF-16 file cut after an odd number of bytes: its last byte is half a code unit. A write must
// keep everything after it on whole code units, or the rest of the file turns to garbage.
TEST_F(ProfileTest, AUtf16FileOfOddLengthStaysReadableAfterAWrite) {
    const std::string bom = "\xFF\xFE";
    SetBytes(bom + Utf16(L"[Sec]\r\nOld=1\r\n[V") + "]");
    EXPECT_EQ(Read(L"Sec", L"Old"), L"1");
    ASSERT_TRUE(Write(L"Next", L"Key", L"value"));
    EXPECT_EQ(Read(L"Next", L"Key"), L"value");
    EXPECT_EQ(Read(L"Sec", L"Old"), L"1");
    EXPECT_EQ(Bytes().size() % 2, 0u);
    EXPECT_TRUE(Bytes().starts_with(bom + Utf16(L"[Sec]\r\nOld=1\r\n[V")));
}

// The file's names are read without their surrounding blanks, so a caller's name is matched the
// same way: a name written with blanks reads back, and a second write finds the first.
TEST_F(ProfileTest, NamesWithSurroundingBlanksReadBackAndAreNotDuplicated) {
    ASSERT_TRUE(Write(L" Sec\t", L"\tKey ", L"one"));
    EXPECT_EQ(Read(L" Sec\t", L"\tKey "), L"one");
    EXPECT_EQ(Read(L"Sec", L"Key"), L"one");
    ASSERT_TRUE(Write(L"Sec ", L" Key", L"two"));
    EXPECT_EQ(Read(L"sec", L"key"), L"two");
    EXPECT_EQ(Read(nullptr, nullptr), std::wstring(L"Sec\0", 4));
    EXPECT_EQ(Read(L"Sec", nullptr), std::wstring(L"Key\0", 4));
}

TEST_F(ProfileTest, ReadsFollowThePlatformsTextRules) {
    SetBytes(
        "key=before any section\r\n"
        "[General]\r\n"
        "Name = Sonavell 5.0 \r\n"
        "Quoted=\" padded \"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "Mixed=\"x'\r\n"
        "Empty=\r\n"
        "NoEquals\r\n"
        ";Hidden=1\r\n"
        "  [ Spaced ]  trailing\r\n"
        "k=v\r\n"
        "[general]\r\n"
        "Name=second\r\n"
        "[]\r\n"
        "=nameless key\r\n"
        "k=nameless section\r\n");
    struct Row {
        LPCWSTR section, key, fallback;
        std::wstring expected;
        bool isDefault;
    };
    const Row rows[] = {
        {L"General", L"Name", L"d", L"Sonavell 5.0", false},
        {L"GENERAL", L"nAME", L"d", L"Sonavell 5.0", false},
        {L"General", L"Quoted", L"d", L" padded ", false},
        {L"General", L"Single", L"d", L"x", false},
        {L"General", L"Half", L"d", L"\"open", false},
        {L"General", L"Mixed", L"d", L"\"x'", false},
        {L"General", L"Empty", L"d", L"", false},
        {L"General", L"NoEquals", L"d", L"d", true},
        {L"General", L";Hidden", L"d", L"d", true},
        {L"General", L"Hidden", L"d", L"d", true},
        {L"Spaced", L"k", L"d", L"v", false},
        {L"General", L"k", L"d", L"d", true},
        {L"Missing", L"Name", L"d  ", L"d", true},
        {L"General", L"Missing", nullptr, L"", true},
        {L"", L"k", L"d", L"nameless section", false},
        {L"", L"", L"d", L"nameless key", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "[" << row.section << "] " << row.key);
        SetLastError(kSentinel);
        EXPECT_EQ(Read(row.section, row.key, row.fallback), row.expected);
        EXPECT_EQ(GetLastError(), row.isDefault ? ERROR_FILE_NOT_FOUND : kSentinel);
    }
    // Lists name each section and key once, the first spelling, nameless ones left out.
    using namespace std::string_literals;
    EXPECT_EQ(Read(nullptr, nullptr), L"General\0Spaced\0"s);
    EXPECT_EQ(Read(L"general", nullptr), L"Name\0Quoted\0Single\0Half\0Mixed\0Empty\0"s);
    EXPECT_EQ(Read(L"", nullptr), L"k\0"s);

    std::array<wchar_t, 16> buffer{};
    EXPECT_EQ(GetPrivateProfileStringW(L"General", L"Name", L"gone", buffer.data(), buffer.size(),
                                       PlatformPath("missing.ini").c_str()),
              4u);
    EXPECT_STREQ(buffer.data(), L"gone");
}

TEST_F(ProfileTest, IntegersFollowThePlatformsParsing) {
    struct Row {
        const char* text;  // nullptr: no such key
        INT fallback;
        UINT expected;
    };
    const Row rows[] = {
        {"50", 7, 50},
        {"-1", 7, 4294967295u},
        {"+1", 7, 1},
        {"4294967296", 7, 0},
        {"4294967297", 7, 1},
        {"-4294967297", 7, 4294967295u},
        {"42A94967297", 7, 42},
        {"B4294967297", 7, 0},
        {"12.9", 7, 12},
        {"0x1F", 7, 31},
        {"0X1fz", 7, 31},
        {"-0x10", 7, 0xFFFFFFF0u},
        {"0x", 7, 0},
        {"\"15\"", 7, 15},
        {"' 16'", 7, 16},
        {"abc", 7, 0},
        {"", 7, 7},
        {nullptr, 7, 7},
        {nullptr, -5, 0xFFFFFFFBu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text != nullptr ? row.text : "(missing)");
        SetBytes(row.text != nullptr ? std::string("[S]\r\nK=") + row.text + "\r\n" : "[S]\r\n");
        EXPECT_EQ(GetPrivateProfileIntW(L"S", L"k", row.fallback, name_.c_str()), row.expected);
    }
    EXPECT_EQ(GetPrivateProfileIntW(L"S", L"K", 9, PlatformPath("missing.ini").c_str()), 9u);
}

TEST_F(ProfileTest, BuffersThatAreTooSmall) {
    SetBytes("[section1]\r\nname1=val1\r\nname2=val2\r\n[ section2 ]\r\n[section3]\r\n");
    struct Row {
        LPCWSTR section, key;
        DWORD size;
        DWORD result;
        std::wstring contents;  // what the call wrote, terminators included
        DWORD error;
    };
    using namespace std::string_literals;
    const Row rows[] = {
        {L"section1", L"name1", 5, 4, L"val1\0"s, kSentinel},
        {L"section1", L"name1", 4, 3, L"val\0"s, ERROR_MORE_DATA},
        {L"section1", L"name1", 1, 0, L"\0"s, ERROR_MORE_DATA},
        {nullptr, nullptr, 29, 27, L"section1\0section2\0section3\0\0"s, kSentinel},
        // A list that fits only exactly counts as cut: the result is size - 2.
        {nullptr, nullptr, 28, 26, L"section1\0section2\0section3\0\0"s, ERROR_MORE_DATA},
        {nullptr, nullptr, 16, 14, L"section1\0secti\0\0"s, ERROR_MORE_DATA},
        {L"section1", nullptr, 14, 12, L"name1\0name2\0\0"s, kSentinel},
        {L"section1", nullptr, 10, 8, L"name1\0na\0\0"s, ERROR_MORE_DATA},
        {L"section2", nullptr, 10, 0, L"\0"s, kSentinel},
        {L"nowhere", nullptr, 10, 0, L"\0"s, kSentinel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "size " << row.size << " key " << (row.key ? row.key : L"(null)"));
        std::vector<wchar_t> buffer(row.size + 4, kPoison);
        SetLastError(kSentinel);
        EXPECT_EQ(GetPrivateProfileStringW(row.section, row.key, L"default", buffer.data(),
                                           row.size, name_.c_str()),
                  row.result);
        EXPECT_EQ(std::wstring(buffer.data(), row.contents.size()), row.contents);
        for (size_t i = row.contents.size(); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], kPoison) << "written past the result at " << i;
        EXPECT_EQ(GetLastError(), row.error);
    }
    // Size 0: nothing written at all.
    wchar_t untouched[2] = {kPoison, kPoison};
    EXPECT_EQ(GetPrivateProfileStringW(L"section1", L"name1", L"d", untouched, 0, name_.c_str()),
              0u);
    EXPECT_EQ(untouched[0], kPoison);
}

TEST_F(ProfileTest, StructuresCarryAChecksum) {
    const char abacus[] = "abacus";  // seven bytes with the terminator
    ASSERT_TRUE(WritePrivateProfileStructW(L"s", L"key", const_cast<char*>(abacus), sizeof abacus,
                                           name_.c_str()));
    EXPECT_EQ(Bytes(), "[s]\r\nkey=616261637573006F\r\n");
    EXPECT_EQ(Read(L"s", L"key"), L"616261637573006F");

    struct Row {
        const char* stored;  // nullptr: the key is missing
        UINT size;
        bool accepted;
        DWORD error;
        const char* expected;
    };
    const Row rows[] = {
        {"616261637573006F", 7, true, kSentinel, "abacus"},
        {"616261637573006f", 7, true, kSentinel, "abacus"},
        {"6361637475730083", 7, true, kSentinel, "cactus"},
        {"616261637573006F", 6, false, ERROR_BAD_LENGTH, nullptr},
        {"616261637573006F", 8, false, ERROR_BAD_LENGTH, nullptr},
        {"636163747573006F", 7, false, ERROR_INVALID_DATA, nullptr},  // checksum of another text
        {"626261637573006F", 7, false, ERROR_INVALID_DATA, nullptr},  // one byte changed
        {"636163747573008Q", 7, false, ERROR_INVALID_DATA, nullptr},
        {"00", 0, true, kSentinel, ""},
        {nullptr, 7, false, ERROR_BAD_LENGTH, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << (row.stored ? row.stored : "(missing)") << " size " << row.size);
        SetBytes(row.stored ? std::string("[s]\r\nkey=") + row.stored + "\r\n" : "[s]\r\n");
        std::array<unsigned char, 16> buffer;
        buffer.fill(0xCC);
        SetLastError(kSentinel);
        EXPECT_EQ(GetPrivateProfileStructW(L"s", L"key", buffer.data(), row.size, name_.c_str()),
                  row.accepted ? TRUE : FALSE);
        EXPECT_EQ(GetLastError(), row.error);
        if (row.accepted) {
            EXPECT_EQ(std::memcmp(buffer.data(), row.expected, row.size), 0);
            EXPECT_EQ(buffer[row.size], 0xCC);
        } else {
            // A rejected structure leaves the buffer as it was.
            for (unsigned char b : buffer) EXPECT_EQ(b, 0xCC);
        }
    }

    // Every byte value survives, and a null structure deletes the key.
    std::array<unsigned char, 256> all;
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i);
    SetBytes("");
    ASSERT_TRUE(WritePrivateProfileStructW(L"s", L"all", all.data(), all.size(), name_.c_str()));
    std::array<unsigned char, 256> back{};
    ASSERT_TRUE(GetPrivateProfileStructW(L"s", L"all", back.data(), back.size(), name_.c_str()));
    EXPECT_EQ(back, all);
    ASSERT_TRUE(WritePrivateProfileStructW(L"s", L"all", nullptr, 3, name_.c_str()));
    EXPECT_EQ(Bytes(), "[s]\r\n");
}

TEST_F(ProfileTest, ABareFileNameLivesInTheWindowsFolder) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"General", L"Name", L"Product", L"bare.ini"));
    EXPECT_EQ(ReadBytes(root() / "Windows" / "bare.ini"), "[General]\r\nName=Product\r\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "bare.ini"));
    std::array<wchar_t, 32> buffer{};
    EXPECT_EQ(GetPrivateProfileStringW(L"General", L"Name", L"", buffer.data(), buffer.size(),
                                       L"bare.ini"),
              7u);
    EXPECT_STREQ(buffer.data(), L"Product");
    // Forward slashes separate folders as backslashes do.
    std::wstring slashed = name_;
    for (wchar_t& c : slashed)
        if (c == L'\\') c = L'/';
    ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"b", L"c", slashed.c_str()));
    EXPECT_EQ(Bytes(), "[A]\r\nb=c\r\n");
}

}  // namespace
