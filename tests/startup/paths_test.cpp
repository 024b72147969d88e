// SPDX-License-Identifier: ISC
// The shared data paths and the paths beside the host's program.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "app/SharedPaths.h"
#include "support/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;
using vibrato::DirectoryExists;
using vibrato::GetHostRelativePath;
using vibrato::GetSharedDataPath;

std::wstring ProgramFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().wstring() + L"/";
}

TEST(HostRelativePath, Table) {
    const std::wstring folder = ProgramFolder();
    const std::wstring longName(1000, L'n');
    struct Row {
        std::wstring name;
        std::wstring expected;
    };
    const Row rows[] = {
        {L"appdatadefault.ini", folder + L"appdatadefault.ini"},
        {L"C:\\Data\\x.ini", L"C:\\Data\\x.ini"},
        {L"d:/x.ini", L"d:/x.ini"},
        {L"C:", folder + L"C:"},  // a drive alone is relative
        {L"\\sub\\x.ini", folder + L"\\sub\\x.ini"},
        {L"\\\\server\\share\\x.ini", folder + L"\\\\server\\share\\x.ini"},
        {L"sub/x.ini", folder + L"sub/x.ini"},
        {L"", folder},
        {longName, folder + longName},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name.begin(), row.name.end()).substr(0, 40));
        EXPECT_EQ(GetHostRelativePath(row.name.c_str(), nullptr), row.expected);
    }
}

TEST(HostRelativePath, BesideAnotherModule) {
    HMODULE library = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&GetModuleFileNameW), &library));
    WCHAR path[4096];
    ASSERT_GT(GetModuleFileNameW(library, path, 4096), 0u);
    EXPECT_EQ(GetHostRelativePath(L"x.ini", library),
              fs::path(path).parent_path().wstring() + L"/x.ini");
    // A module without a file name leaves the name alone.
    EXPECT_EQ(GetHostRelativePath(L"x.ini", reinterpret_cast<HMODULE>(0x12345000)), L"x.ini");
}

TEST(DirectoryExists, Table) {
    ScopedMachineRoot machine;
    const fs::path deep = machine.path() / std::string(150, 'a') / std::string(150, 'b');
    fs::create_directories(deep);
    fs::create_directories(machine.path() / "dir");
    std::ofstream(machine.path() / "file.txt") << "x";
    const std::wstring root = machine.path().wstring();
    struct Row {
        std::wstring path;
        bool exists;
    };
    const Row rows[] = {
        {root + L"\\dir", true},
        {root + L"\\dir\\", true},
        {root + L"/dir/", true},
        {root + L"/dir//", false},  // only one separator is dropped
        {root + L"\\file.txt", false},
        {root + L"\\file.txt\\", false},
        {root + L"\\missing", false},
        {deep.wstring(), true},  // longer than the platform's 260 characters
        {deep.wstring() + L"\\", true},
        {L"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
        EXPECT_EQ(DirectoryExists(row.path.c_str()), row.exists);
    }
    EXPECT_FALSE(DirectoryExists(nullptr));
}

class SharedDataPath : public ::testing::Test {
  protected:
    fs::path Common() const { return machine.path() / "ProgramData"; }
    std::wstring CommonText() const { return Common().wstring(); }
    ScopedMachineRoot machine;
};

TEST_F(SharedDataPath, DefaultProductFoldersAreCreated) {
    // No appdatadefault.ini beside this program: the default product name.
    ASSERT_FALSE(
        fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "appdatadefault.ini"));
    EXPECT_EQ(GetSharedDataPath(L"Language.ini", nullptr, nullptr),
              CommonText() + L"\\Kelvora\\Sonavell 5.0\\Language.ini");
    EXPECT_TRUE(fs::is_directory(Common() / "Kelvora" / "Sonavell 5.0"));
    EXPECT_FALSE(fs::exists(Common() / "Kelvora" / "Sonavell 5.0" / "Language.ini"));
}

TEST_F(SharedDataPath, GivenProductNames) {
    struct Row {
        std::wstring product;
        fs::path created;     // relative to Kelvora
        fs::path notCreated;  // relative to Kelvora
    };
    const Row rows[] = {
        {L"Other Product", "Other Product", ""},
        {L"Outer\\Inner", "", "Outer"},  // one level only: the missing outer folder stays missing
        {std::wstring(120, L'p'), std::string(120, 'p'), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.created.string() + row.notCreated.string());
        EXPECT_EQ(GetSharedDataPath(L"x.ini", row.product.c_str(), nullptr),
                  CommonText() + L"\\Kelvora\\" + row.product + L"\\x.ini");
        if (!row.created.empty()) {
            EXPECT_TRUE(fs::is_directory(Common() / "Kelvora" / row.created));
        }
        if (!row.notCreated.empty()) {
            EXPECT_FALSE(fs::exists(Common() / "Kelvora" / row.notCreated));
        }
    }
    fs::create_directories(Common() / "Kelvora" / "Outer");
    GetSharedDataPath(L"x.ini", L"Outer\\Inner", nullptr);
    EXPECT_TRUE(fs::is_directory(Common() / "Kelvora" / "Outer" / "Inner"));
}

TEST_F(SharedDataPath, NoFileNameOrNoCommonFolderGiveNothing) {
    EXPECT_EQ(GetSharedDataPath(nullptr, L"P", nullptr), L"");
    EXPECT_FALSE(fs::exists(Common())) << "nothing is created for a null file name";

    // A machine root so deep that the common folder does not fit the shell's buffer.
    const fs::path deep = machine.path() / std::string(250, 'd');
    ::setenv("WINAPI_PREFIX", deep.c_str(), 1);
    EXPECT_EQ(GetSharedDataPath(L"x.ini", L"P", nullptr), L"");
}

}  // namespace
