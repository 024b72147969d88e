// SPDX-License-Identifier: ISC
// Profile writes under failure and concurrency, with real processes: writers racing on one file,
// writers killed mid-way, and writes that the file system refuses.
#include <sys/resource.h>
#include <windows.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "../support/winapi_machine.h"

namespace {

using winapi_test::ReadBytes;
using winapi_test::StartChild;
using winapi_test::StartUnprivilegedChild;
using winapi_test::WaitChild;
using winapi_test::WaitUntil;
using winapi_test::WriteBytes;

constexpr DWORD kSentinel = 0xDEADBEEF;

// Parses a file that only WritePrivateProfileStringW has written into section "S": it must be
// "[S]" and then "name=digits" lines, each CR LF terminated, each name once. Returns false for
// anything else, which would be a torn or mixed file.
bool ParseWritten(const std::string& bytes, std::map<std::string, long>* values) {
    if (!bytes.starts_with("[S]\r\n")) return false;
    size_t begin = 5;
    while (begin < bytes.size()) {
        const size_t end = bytes.find("\r\n", begin);
        if (end == std::string::npos) return false;
        const std::string line = bytes.substr(begin, end - begin);
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == line.size()) return false;
        const std::string digits = line.substr(equals + 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
        if (!values->emplace(line.substr(0, equals), std::stol(digits)).second) return false;
        begin = end + 2;
    }
    return true;
}

class ProfileProcessTest : public winapi_test::TempMachine {
  protected:
    void SetUp() override {
        TempMachine::SetUp();
        file_ = root() / "shared.ini";
        name_ = PlatformPath("shared.ini");
    }
    BOOL Write(const std::string& key, long value) const {
        const std::wstring wideKey(key.begin(), key.end());
        return WritePrivateProfileStringW(L"S", wideKey.c_str(), std::to_wstring(value).c_str(),
                                          name_.c_str());
    }
    // Leftovers of a write (its temporary file) beside the profile.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path file_;
    std::wstring name_;
};

TEST_F(ProfileProcessTest, ConcurrentWritersLoseNothing) {
    constexpr int kWrites = 150;
    constexpr int kKeys = 5;
    WriteBytes(file_, "[S]\r\nstart=0\r\n");
    auto writer = [this](char prefix) {
        return [this, prefix] {
            for (int i = 0; i < kWrites; ++i)
                if (!Write(std::string(1, prefix) + std::to_string(i % kKeys), i)) return false;
            return true;
        };
    };
    const pid_t a = StartChild(writer('a'));
    const pid_t b = StartChild(writer('b'));
    // A reader that never takes a lock must still never see a torn file.
    const pid_t reader = StartChild([this, a, b] {
        int checks = 0;
        while (::kill(a, 0) == 0 || ::kill(b, 0) == 0 || checks == 0) {
            std::map<std::string, long> values;
            if (!ParseWritten(ReadBytes(file_), &values)) return false;
            ++checks;
            if (checks > 200000) break;
        }
        return true;
    });
    EXPECT_EQ(WaitChild(a), 0);
    EXPECT_EQ(WaitChild(b), 0);
    EXPECT_EQ(WaitChild(reader), 0);

    std::map<std::string, long> values;
    ASSERT_TRUE(ParseWritten(ReadBytes(file_), &values)) << ReadBytes(file_);
    ASSERT_EQ(values.size(), 2u * kKeys + 1);
    for (char prefix : {'a', 'b'})
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(values[std::string(1, prefix) + std::to_string(k)], kWrites - kKeys + k);
}

TEST_F(ProfileProcessTest, AKilledWriterNeverLeavesABrokenFile) {
    ASSERT_TRUE(Write("keep", 1));
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(0, 3000);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const pid_t child = StartChild([this, round] {
            for (long i = 0;; ++i) Write("k", round * 1000000L + i);
            return true;
        });
        // Killed only once it is known to be writing, at a random point of some later write (a
        // torn file ends the wait too, and fails below).
        const bool writing = WaitUntil([&] {
            std::map<std::string, long> values;
            return !ParseWritten(ReadBytes(file_), &values) ||
                   (values.count("k") != 0 && values["k"] >= round * 1000000L);
        });
        if (!writing) {
            ::kill(child, SIGKILL);
            WaitChild(child);
            FAIL() << "the writer never wrote";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        ASSERT_EQ(WaitChild(child), -1);
        const std::string bytes = ReadBytes(file_);
        std::map<std::string, long> values;
        ASSERT_TRUE(ParseWritten(bytes, &values)) << bytes;
        EXPECT_EQ(values["keep"], 1);
        ASSERT_EQ(values.count("k"), 1u);
        EXPECT_GE(values["k"], round * 1000000L);
    }
    // What a killed writer left behind does not stop the next one.
    ASSERT_TRUE(Write("k", 5));
    std::map<std::string, long> values;
    ASSERT_TRUE(ParseWritten(ReadBytes(file_), &values));
    EXPECT_EQ(values["k"], 5);
}

TEST_F(ProfileProcessTest, AReadOnlyFileIsNotReplaced) {
    WriteBytes(file_, "[S]\r\nk=1\r\n");
    std::filesystem::permissions(file_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    SetLastError(kSentinel);
    EXPECT_FALSE(Write("k", 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=1\r\n");
    EXPECT_FALSE(WritePrivateProfileStructW(L"S", L"k", const_cast<char*>("x"), 1, name_.c_str()));
    EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=1\r\n");
}

TEST_F(ProfileProcessTest, AMissingFolderFailsAndCreatesNothing) {
    const std::wstring name = PlatformPath("absent\\shared.ini");
    SetLastError(kSentinel);
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"1", name.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(std::filesystem::exists(root() / "absent"));
}

TEST_F(ProfileProcessTest, AReadOnlyFolderFailsAndKeepsTheOldFile) {
    const std::filesystem::path folder = root() / "locked";
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / "p.ini";
    WriteBytes(file, "[S]\r\nk=1\r\n");
    using std::filesystem::perms;
    std::filesystem::permissions(
        file, perms::all & ~perms::owner_exec & ~perms::group_exec & ~perms::others_exec);
    std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read |
                                             perms::others_exec);
    std::filesystem::permissions(root(), perms::others_exec | perms::group_exec,
                                 std::filesystem::perm_options::add);
    const std::wstring name = PlatformPath("locked\\p.ini");
    // A privileged user may write any folder, so the write runs as an ordinary user then.
    const pid_t child = StartUnprivilegedChild([&name] {
        SetLastError(kSentinel);
        return WritePrivateProfileStringW(L"S", L"k", L"2", name.c_str()) == FALSE &&
               GetLastError() == ERROR_ACCESS_DENIED;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(ReadBytes(file), "[S]\r\nk=1\r\n");
    std::filesystem::permissions(folder, perms::owner_all, std::filesystem::perm_options::add);
}

TEST_F(ProfileProcessTest, AFullDiskFailsAndKeepsTheOldFile) {
    WriteBytes(file_, "[S]\r\nk=1\r\n");
    // A file size limit makes the file system refuse the write as a full disk would.
    const pid_t child = StartChild([this] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
        const std::wstring big(200, L'x');
        SetLastError(kSentinel);
        return WritePrivateProfileStringW(L"S", L"k", big.c_str(), name_.c_str()) == FALSE &&
               GetLastError() == ERROR_HANDLE_DISK_FULL;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=1\r\n");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"shared.ini"});
}

}  // namespace
