// SPDX-License-Identifier: ISC
// Resource lookup over compiled resource files, both loaded as data and built into this program.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedMachineRoot.h"

namespace {

std::vector<BYTE> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

HMODULE LoadAsData(const std::filesystem::path& path) {
    return LoadLibraryExW(path.wstring().c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

// The bytes of the resource, or the last error when it is not found.
struct Lookup {
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
};

Lookup Find(HMODULE module, LPCWSTR type, LPCWSTR name, std::optional<WORD> language) {
    SetLastError(0xDEADBEEF);
    HRSRC found = language ? FindResourceExW(module, type, name, *language)
                           : FindResourceW(module, name, type);
    if (found == nullptr) return {"", GetLastError()};
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return {"<not loaded>", GetLastError()};
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return {std::string(data, SizeofResource(module, found)), ERROR_SUCCESS};
}

struct Row {
    const char* what;
    LPCWSTR type;
    LPCWSTR name;
    std::optional<WORD> language;
    const char* bytes;
    DWORD error;
};

const Row kRows[] = {
    {"no neutral or English entry: lowest language",
     RT_RCDATA,
     MAKEINTRESOURCEW(1),
     {},
     "de-one",
     ERROR_SUCCESS},
    {"English of another country before German",
     RT_RCDATA,
     MAKEINTRESOURCEW(2),
     {},
     "en-gb-two",
     ERROR_SUCCESS},
    {"neutral before US English",
     RT_RCDATA,
     MAKEINTRESOURCEW(3),
     {},
     "neutral-three",
     ERROR_SUCCESS},
    {"\"#3\" is ordinal 3", RT_RCDATA, L"#3", {}, "neutral-three", ERROR_SUCCESS},
    {"names ignore case", RT_RCDATA, L"greeting", {}, "hello", ERROR_SUCCESS},
    {"custom type by name", L"sampleType", MAKEINTRESOURCEW(7), {}, "custom", ERROR_SUCCESS},
    {"data of odd length", RT_RCDATA, L"ODD", {}, "abcde", ERROR_SUCCESS},
    {"empty data", RT_RCDATA, L"Empty", {}, "", ERROR_SUCCESS},
    {"exact language", RT_RCDATA, MAKEINTRESOURCEW(3), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
     "en-us-three", ERROR_SUCCESS},
    {"exact language Russian", RT_RCDATA, MAKEINTRESOURCEW(1),
     MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), "ru-one", ERROR_SUCCESS},
    {"language not there", RT_RCDATA, MAKEINTRESOURCEW(1),
     MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), "", ERROR_RESOURCE_LANG_NOT_FOUND},
    {"name not there", RT_RCDATA, MAKEINTRESOURCEW(9), {}, "", ERROR_RESOURCE_NAME_NOT_FOUND},
    {"name of another type", RT_RCDATA, MAKEINTRESOURCEW(7), {}, "", ERROR_RESOURCE_NAME_NOT_FOUND},
    {"type not there", RT_DIALOG, MAKEINTRESOURCEW(1), {}, "", ERROR_RESOURCE_TYPE_NOT_FOUND},
};

void ExpectRows(HMODULE module) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const Lookup found = Find(module, row.type, row.name, row.language);
        EXPECT_EQ(found.error, row.error);
        EXPECT_EQ(found.bytes, row.bytes);
    }
}

TEST(ResourceLookup, InAResourceFileLoadedAsData) {
    ScopedMachineRoot machine;
    HMODULE module = LoadAsData(LOOKUP_RES);
    ASSERT_NE(module, nullptr) << GetLastError();
    ExpectRows(module);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(ResourceLookup, BuiltIntoTheProgram) {
    ExpectRows(nullptr);
    ExpectRows(GetModuleHandleW(nullptr));
}

TEST(ResourceLookup, ModulesWithoutResourcesAndForeignHandles) {
    HMODULE winapiLibrary = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&FindResourceW), &winapiLibrary));
    for (HMODULE module : {winapiLibrary, reinterpret_cast<HMODULE>(0x12345000)}) {
        SetLastError(0);
        EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    }

    // A handle found in one module means nothing in another.
    HMODULE data = LoadAsData(LOOKUP_RES);
    ASSERT_NE(data, nullptr);
    HRSRC inProgram = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_RCDATA);
    ASSERT_NE(inProgram, nullptr);
    EXPECT_EQ(LoadResource(data, inProgram), nullptr);
    EXPECT_EQ(SizeofResource(data, inProgram), 0u);
    EXPECT_EQ(LoadResource(data, nullptr), nullptr);

    // After FreeLibrary the module and its resources are gone.
    HRSRC inData = FindResourceW(data, MAKEINTRESOURCEW(1), RT_RCDATA);
    ASSERT_NE(inData, nullptr);
    ASSERT_TRUE(FreeLibrary(data));
    EXPECT_EQ(LoadResource(data, inData), nullptr);
    EXPECT_EQ(FindResourceW(data, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
}

// The cuts that leave a shorter well-formed file: where an entry's data ends, with or without its
// padding.
std::vector<size_t> EntryEnds(const std::vector<BYTE>& bytes) {
    std::vector<size_t> ends;
    size_t pos = 0;
    while (pos + 8 <= bytes.size()) {
        DWORD dataSize, headerSize;
        std::memcpy(&dataSize, &bytes[pos], 4);
        std::memcpy(&headerSize, &bytes[pos + 4], 4);
        const size_t end = pos + headerSize + dataSize;
        ends.push_back(end);
        ends.push_back((end + 3) & ~size_t{3});
        pos = (end + 3) & ~size_t{3};
    }
    return ends;
}

TEST(ResourceFile, EveryTruncationIsRefusedUnlessItEndsAnEntry) {
    ScopedMachineRoot machine;
    const std::vector<BYTE> whole = ReadBytes(LOOKUP_RES);
    ASSERT_GT(whole.size(), 200u);
    const std::vector<size_t> ends = EntryEnds(whole);
    const auto path = machine.path() / "cut.res";
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        WriteBytes(path, std::vector<BYTE>(whole.begin(), whole.begin() + cut));
        SetLastError(0);
        HMODULE module = LoadAsData(path);
        if (std::find(ends.begin(), ends.end(), cut) != ends.end()) {
            EXPECT_NE(module, nullptr);
        } else {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
        }
        if (module != nullptr) {
            // Whatever it kept reads within its own bytes (the sanitizer build checks the reads).
            Find(module, RT_RCDATA, MAKEINTRESOURCEW(3), {});
            Find(module, RT_RCDATA, L"Greeting", {});
            FreeLibrary(module);
        }
    }
}

void PutDword(std::vector<BYTE>& bytes, size_t at, DWORD value) {
    std::memcpy(&bytes[at], &value, 4);
}

TEST(ResourceFile, DamagedHeadersAndOtherFilesAreRefused) {
    ScopedMachineRoot machine;
    const std::vector<BYTE> whole = ReadBytes(LOOKUP_RES);
    constexpr size_t kSecond = 32;  // the first real entry follows the 32-byte marker entry
    struct Damage {
        const char* what;
        std::vector<BYTE> bytes;
    };
    auto damaged = [&](auto change) {
        std::vector<BYTE> bytes = whole;
        change(bytes);
        return bytes;
    };
    const std::string text = "[Language]\nPath=German.res\n";
    const Damage damages[] = {
        {"empty file", {}},
        {"text file", std::vector<BYTE>(text.begin(), text.end())},
        {"ELF header", {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"marker entry missing", std::vector<BYTE>(whole.begin() + kSecond, whole.end())},
        {"marker entry not empty", damaged([](auto& b) { PutDword(b, 0, 4); })},
        {"data size past the end", damaged([&](auto& b) { PutDword(b, kSecond, 0xFFFFFFF0); })},
        {"header size past the end",
         damaged([&](auto& b) { PutDword(b, kSecond + 4, 0xFFFFFFF0); })},
        {"header too short for its fields",
         damaged([&](auto& b) { PutDword(b, kSecond + 4, 20); })},
        {"name without terminator", damaged([&](auto& b) {
             // The first real entry's type and name ordinals become one long string of 'A's.
             for (size_t i = kSecond + 8; i < kSecond + 32; i += 2) b[i] = 'A', b[i + 1] = 0;
         })},
    };
    const auto path = machine.path() / "damaged.res";
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        WriteBytes(path, damage.bytes);
        SetLastError(0);
        EXPECT_EQ(LoadAsData(path), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    }
}

}  // namespace
