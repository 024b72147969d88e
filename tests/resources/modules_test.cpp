// SPDX-License-Identifier: ISC
// Module handles and file names, resource modules loaded as data, and the shell's folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;

std::wstring ProgramPath() {
    return fs::read_symlink("/proc/self/exe").wstring();
}

TEST(ModuleFileName, ProgramPathWithThePlatformsTruncation) {
    const std::wstring program = ProgramPath();
    ASSERT_EQ(program.front(), L'/');
    const auto length = static_cast<DWORD>(program.size());

    struct Row {
        DWORD size;
        DWORD result;
        std::wstring text;
        DWORD error;
    };
    const Row rows[] = {
        {length + 8, length, program, 0xDEADBEEF},
        {length + 1, length, program, 0xDEADBEEF},
        {length, length, program.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
        {1, 1, L"", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        std::wstring buffer(row.size + 4, L'#');
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), row.size), row.result);
        EXPECT_EQ(GetLastError(), row.error);
        EXPECT_EQ(std::wstring(buffer.c_str()), row.text);
        EXPECT_EQ(buffer.substr(row.size), L"####") << "written past the buffer";
    }
}

TEST(ModuleFileName, SharedObjectFoundFromAnAddressInIt) {
    HMODULE program = nullptr, library = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&ProgramPath), &program));
    EXPECT_EQ(program, GetModuleHandleW(nullptr));
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&GetModuleFileNameW), &library));
    EXPECT_NE(library, program);
    WCHAR path[4096];
    ASSERT_GT(GetModuleFileNameW(library, path, 4096), 0u);
    EXPECT_EQ(fs::path(path).filename(), WINAPI_SONAME);
    EXPECT_TRUE(fs::path(path).is_absolute());

    HMODULE none = reinterpret_cast<HMODULE>(1);
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, nullptr, &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x12345000), path, 4096), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

class DataModules : public ::testing::Test {
  protected:
    void Place(const fs::path& where) {
        fs::create_directories(where.parent_path());
        fs::copy_file(LOOKUP_RES, where, fs::copy_options::overwrite_existing);
    }
    static bool HasResources(HMODULE module) {
        return FindResourceW(module, L"Greeting", RT_RCDATA) != nullptr;
    }
    ScopedMachineRoot machine;
};

TEST_F(DataModules, RefusedRequests) {
    const std::wstring res = fs::path(LOOKUP_RES).wstring();
    struct Row {
        const char* what;
        std::wstring name;
        DWORD flags;
        DWORD error;
    };
    const Row rows[] = {
        {"loading as code", res, 0, ERROR_NOT_SUPPORTED},
        {"missing file", (machine.path() / "none.res").wstring(), kAsData, ERROR_MOD_NOT_FOUND},
        {"missing bare name", L"none.res", kAsData, ERROR_MOD_NOT_FOUND},
        {"a folder", machine.path().wstring(), kAsData, ERROR_BAD_EXE_FORMAT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExW(row.name.c_str(), nullptr, row.flags), nullptr);
        EXPECT_EQ(GetLastError(), row.error);
    }
    EXPECT_EQ(LoadLibraryExW(nullptr, nullptr, kAsData), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DataModules, BareNamesAreFoundInTheWindowsFolders) {
    for (const fs::path& where : {machine.path() / "Windows" / "System32" / "a.res",
                                  machine.path() / "Windows" / "b.res"}) {
        SCOPED_TRACE(where.string());
        Place(where);
        HMODULE module = LoadLibraryExW(where.filename().wstring().c_str(), nullptr, kAsData);
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(HasResources(module));
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST_F(DataModules, PathsWithEitherSeparator) {
    Place(machine.path() / "lang" / "German.res");
    for (const std::wstring& name : {machine.path().wstring() + L"\\lang\\German.res",
                                     machine.path().wstring() + L"/lang/German.res"}) {
        HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(HasResources(module));
        FreeLibrary(module);
    }
}

TEST_F(DataModules, EachLoadIsItsOwnModuleAndOutlivesItsFile) {
    const fs::path file = machine.path() / "copy.res";
    Place(file);
    HMODULE first = LoadLibraryExW(file.wstring().c_str(), nullptr, kAsData);
    HMODULE second = LoadLibraryExW(file.wstring().c_str(), nullptr, kAsData);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    fs::remove(file);

    WCHAR path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(first, path, MAX_PATH), 0u) << "a data module has no file name";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_FALSE(HasResources(first));
    EXPECT_TRUE(HasResources(second));
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(FreeLibrary(GetModuleHandleW(nullptr))) << "code modules are not freed";
}

TEST(SpecialFolders, CommonApplicationDataUnderTheMachineRoot) {
    ScopedMachineRoot machine;
    const fs::path expected = machine.path() / "ProgramData";
    WCHAR path[MAX_PATH] = L"untouched";

    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_STREQ(path, L"untouched");
    EXPECT_FALSE(fs::exists(expected));

    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, TRUE));
    EXPECT_EQ(fs::path(path), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    // Once it exists it is found without being created.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_EQ(fs::path(path), expected);

    wcscpy(path, L"untouched");
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x0005, TRUE)) << "not a known folder";
    EXPECT_STREQ(path, L"untouched");
}

TEST(SpecialFolders, AFolderPathLongerThanTheBufferIsRefused) {
    ScopedMachineRoot machine;
    const fs::path deep = machine.path() / std::string(200, 'd') / std::string(100, 'e');
    ::setenv("WINAPI_PREFIX", deep.c_str(), 1);
    WCHAR path[MAX_PATH + 8];
    std::fill(std::begin(path), std::end(path), L'#');
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, TRUE));
    EXPECT_TRUE(std::all_of(std::begin(path), std::end(path), [](WCHAR c) { return c == L'#'; }));
}

}  // namespace
