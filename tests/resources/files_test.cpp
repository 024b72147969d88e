// SPDX-License-Identifier: ISC
// Folder creation, attributes and file search on the native file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <vector>

#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root() / "dir" / "sub");
        std::ofstream(root() / "dir" / "Language.ini") << "[Language]\n";
        std::ofstream(root() / "dir" / "a.txt") << "12345";
        std::ofstream(root() / "dir" / "b.TXT");
    }
    const fs::path& root() const { return machine.path(); }
    std::wstring W(const std::string& tail) const { return root().wstring() + Wide(tail); }
    static std::wstring Wide(const std::string& s) { return {s.begin(), s.end()}; }

    // The names a search gives, in order, or the error of FindFirstFileW.
    static std::vector<std::wstring> Search(const std::wstring& pattern, DWORD* error) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        SetLastError(0);
        HANDLE search = FindFirstFileW(pattern.c_str(), &data);
        *error = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (search == INVALID_HANDLE_VALUE) return names;
        do names.push_back(data.cFileName);
        while (FindNextFileW(search, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(search));
        return names;
    }

    ScopedMachineRoot machine;
};

TEST_F(Files, CreateDirectoryMakesOneLevel) {
    struct Row {
        std::string path;
        BOOL result;
        DWORD error;
    };
    const Row rows[] = {
        {"\\new", TRUE, 0},
        {"/dir/new2", TRUE, 0},
        {"\\new", FALSE, ERROR_ALREADY_EXISTS},
        {"/dir/a.txt", FALSE, ERROR_ALREADY_EXISTS},
        {"\\missing\\deeper", FALSE, ERROR_PATH_NOT_FOUND},
        {"/dir/a.txt/under-a-file", FALSE, ERROR_PATH_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        SetLastError(0);
        EXPECT_EQ(CreateDirectoryW(W(row.path).c_str(), nullptr), row.result);
        EXPECT_EQ(GetLastError(), row.error);
    }
    EXPECT_TRUE(fs::is_directory(root() / "new"));
    EXPECT_TRUE(fs::is_directory(root() / "dir" / "new2"));
    EXPECT_FALSE(fs::exists(root() / "missing"));
}

TEST_F(Files, AttributesOfFoldersAndFiles) {
    EXPECT_EQ(GetFileAttributesW(W("\\dir").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(W("/dir/a.txt").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(W("/dir/none").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Files, SearchForOneName) {
    struct Row {
        std::string pattern;
        std::vector<std::wstring> names;
        DWORD error;
        DWORD attributes;
    };
    const Row rows[] = {
        {"\\dir", {L"dir"}, 0, FILE_ATTRIBUTE_DIRECTORY},
        {"/dir/sub", {L"sub"}, 0, FILE_ATTRIBUTE_DIRECTORY},
        {"\\dir\\a.txt", {L"a.txt"}, 0, FILE_ATTRIBUTE_NORMAL},
        // A trailing separator matches nothing, as on the platform.
        {"\\dir\\", {}, ERROR_FILE_NOT_FOUND, 0},
        {"/dir/", {}, ERROR_FILE_NOT_FOUND, 0},
        {"\\dir\\none", {}, ERROR_FILE_NOT_FOUND, 0},
        {"\\none\\a.txt", {}, ERROR_PATH_NOT_FOUND, 0},
        {"\\dir\\a.txt\\x", {}, ERROR_PATH_NOT_FOUND, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        DWORD error;
        EXPECT_EQ(Search(W(row.pattern), &error), row.names);
        EXPECT_EQ(error, row.error);
        if (!row.names.empty()) {
            WIN32_FIND_DATAW data;
            HANDLE search = FindFirstFileW(W(row.pattern).c_str(), &data);
            EXPECT_EQ(data.dwFileAttributes, row.attributes);
            FindClose(search);
        }
    }
    WIN32_FIND_DATAW data;
    FindClose(FindFirstFileW(W("/dir/a.txt").c_str(), &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
}

TEST_F(Files, SearchWithWildcardsIgnoresCase) {
    struct Row {
        std::string pattern;
        std::vector<std::wstring> names;
    };
    const Row rows[] = {
        {"\\dir\\*.txt", {L"a.txt", L"b.TXT"}},
        {"/dir/?.Txt", {L"a.txt", L"b.TXT"}},
        {"\\dir\\language.*", {L"Language.ini"}},
        {"\\dir\\*", {L".", L"..", L"Language.ini", L"a.txt", L"b.TXT", L"sub"}},
        {"\\dir\\*.*", {L".", L"..", L"Language.ini", L"a.txt", L"b.TXT", L"sub"}},
        {"\\dir\\*.none", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        DWORD error;
        EXPECT_EQ(Search(W(row.pattern), &error), row.names);
        EXPECT_EQ(error, row.names.empty() ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : 0u);
    }
}

TEST_F(Files, ClosedOrForeignSearchHandlesAreRefused) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(W("/dir/*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

}  // namespace
