// SPDX-License-Identifier: ISC
// The registry functions as the platform documents them, over the store under the machine root,
// with real processes for persistence and concurrency.
#include <windows.h>

#include <array>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../support/winapi_machine.h"

namespace {

using winapi_test::ReadBytes;
using winapi_test::StartChild;
using winapi_test::WaitChild;
using winapi_test::WaitUntil;
using winapi_test::WriteBytes;

constexpr LPCWSTR kPresetKey = L"Software\\Kelvora\\Vibrato\\Preset";

class RegistryTest : public winapi_test::TempMachine {
  protected:
    HKEY Create(HKEY root, LPCWSTR path, REGSAM access = KEY_ALL_ACCESS,
                DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                  &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    HKEY Open(HKEY root, LPCWSTR path, REGSAM access) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(root, path, 0, access, &key), ERROR_SUCCESS);
        return key;
    }
};

TEST_F(RegistryTest, ValuesPersistAcrossProcessesWithTypeAndByteCount) {
    const pid_t writer = StartChild([] {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kPresetKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition) != ERROR_SUCCESS ||
            disposition != REG_CREATED_NEW_KEY)
            return false;
        const DWORD frequency = 50;
        const BYTE odd[3] = {0x01, 0xAB, 0xFF};
        const bool ok =
            RegSetValueExW(key, L"Frequency", 0, REG_NONE,
                           reinterpret_cast<const BYTE*>(&frequency),
                           sizeof frequency) == ERROR_SUCCESS &&
            RegSetValueExW(key, L"Odd", 0, REG_BINARY, odd, sizeof odd) == ERROR_SUCCESS &&
            RegSetValueExW(key, L"Empty", 0, REG_SZ, nullptr, 0) == ERROR_SUCCESS;
        return RegCloseKey(key) == ERROR_SUCCESS && ok;
    });
    ASSERT_EQ(WaitChild(writer), 0);

    // Another process, another spelling of the same path.
    HKEY key = Open(HKEY_CURRENT_USER, L"SOFTWARE\\kelvora\\VIBRATO\\preset", KEY_READ);
    ASSERT_NE(key, nullptr);
    struct Row {
        LPCWSTR name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    const Row rows[] = {
        {L"frequency", REG_NONE, {50, 0, 0, 0}},
        {L"Odd", REG_BINARY, {0x01, 0xAB, 0xFF}},
        {L"EMPTY", REG_SZ, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name);
        std::array<BYTE, 8> buffer;
        buffer.fill(0xCC);
        DWORD type = 0xDEAD;
        DWORD size = buffer.size();
        ASSERT_EQ(RegQueryValueExW(key, row.name, nullptr, &type, buffer.data(), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, row.type);
        ASSERT_EQ(size, row.bytes.size());
        EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), row.bytes);
        for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCC);
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    DWORD disposition = 0;
    key = Create(HKEY_CURRENT_USER, L"Software\\Kelvora", KEY_READ, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, QueriesReportSizesAndMissingValues) {
    HKEY key = Create(HKEY_CURRENT_USER, kPresetKey);
    const DWORD depth = 0x01020304;
    ASSERT_EQ(RegSetValueExW(key, L"Depth", 0, REG_NONE, reinterpret_cast<const BYTE*>(&depth), 4),
              ERROR_SUCCESS);
    const std::wstring text = L"Text";
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             (text.size() + 1) * sizeof(wchar_t)),
              ERROR_SUCCESS);

    struct Row {
        LPCWSTR name;
        bool withData;
        DWORD offered;
        LSTATUS status;
        DWORD reported;
    };
    const DWORD textBytes = (text.size() + 1) * sizeof(wchar_t);
    const Row rows[] = {
        {L"Depth", false, 0, ERROR_SUCCESS, 4},  // no buffer: the size only
        {L"Depth", true, 4, ERROR_SUCCESS, 4},          {L"Depth", true, 8, ERROR_SUCCESS, 4},
        {L"Depth", true, 3, ERROR_MORE_DATA, 4},    // too small: the size needed
        {L"", true, 64, ERROR_SUCCESS, textBytes},  // the unnamed value
        {L"Missing", true, 8, ERROR_FILE_NOT_FOUND, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " offered " << row.offered);
        std::array<BYTE, 64> buffer;
        buffer.fill(0xCC);
        DWORD size = row.offered;
        EXPECT_EQ(RegQueryValueExW(key, row.name, nullptr, nullptr,
                                   row.withData ? buffer.data() : nullptr, &size),
                  row.status);
        EXPECT_EQ(size, row.reported);
        if (row.status == ERROR_SUCCESS && row.withData && row.name == std::wstring(L"Depth")) {
            EXPECT_EQ(std::memcmp(buffer.data(), &depth, 4), 0);
        }
        if (row.status != ERROR_SUCCESS) {
            for (BYTE b : buffer) EXPECT_EQ(b, 0xCC);
        }
    }
    BYTE byte = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"Depth", nullptr, nullptr, &byte, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValueW(key, L"depth"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, L"Depth"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, L"Depth", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingKeysAndDeletion) {
    // Reading creates nothing under the machine root.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nobody", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(std::filesystem::exists(root() / "registry.db"));

    RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\A\\B"));
    // Each root is a tree of its own.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\A", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\A"), ERROR_ACCESS_DENIED);
    HKEY held = Open(HKEY_CURRENT_USER, L"Software\\A\\B", KEY_ALL_ACCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"software\\a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\A\\B"), ERROR_FILE_NOT_FOUND);
    // A handle outlives its key but reaches nothing.
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(held, L"x", 0, REG_NONE, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExW(held, L"x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(held), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\A"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\A", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\\\Gap", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
}

TEST_F(RegistryTest, HandlesCarryTheirAccessRights) {
    RegCloseKey(Create(HKEY_CURRENT_USER, kPresetKey));
    const DWORD value = 7;
    const auto* bytes = reinterpret_cast<const BYTE*>(&value);
    HKEY reader = Open(HKEY_CURRENT_USER, kPresetKey, KEY_READ);
    EXPECT_EQ(RegSetValueExW(reader, L"v", 0, REG_NONE, bytes, 4), ERROR_ACCESS_DENIED);
    HKEY writer = Open(HKEY_CURRENT_USER, kPresetKey, KEY_WRITE);
    EXPECT_EQ(RegSetValueExW(writer, L"v", 0, REG_NONE, bytes, 4), ERROR_SUCCESS);
    DWORD size = 4;
    DWORD read = 0;
    EXPECT_EQ(
        RegQueryValueExW(writer, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
        ERROR_ACCESS_DENIED);
    EXPECT_EQ(
        RegQueryValueExW(reader, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(read, 7u);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(reader, L"Sub", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
    // A closed handle is no handle; the predefined roots cannot be closed away.
    EXPECT_EQ(RegCloseKey(reader), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(reader, L"v", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    HKEY again = Open(HKEY_CURRENT_USER, kPresetKey, KEY_READ);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ConcurrentProcessesLoseNoValue) {
    constexpr int kProcesses = 4;
    constexpr int kValues = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(StartChild([p] {
            for (int i = 0; i < kValues; ++i) {
                // Every process creates the same nested key and sets values of its own.
                HKEY key = nullptr;
                if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Shared\\Deep", 0, nullptr, 0,
                                    KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
                    return false;
                const std::wstring name = L"p" + std::to_wstring(p) + L"v" + std::to_wstring(i);
                const DWORD value = static_cast<DWORD>(p * 1000 + i);
                const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, REG_NONE,
                                                      reinterpret_cast<const BYTE*>(&value), 4);
                RegCloseKey(key);
                if (status != ERROR_SUCCESS) return false;
            }
            return true;
        }));
    }
    for (pid_t child : children) EXPECT_EQ(WaitChild(child), 0);
    HKEY key = Open(HKEY_LOCAL_MACHINE, L"Software\\Shared\\Deep", KEY_READ);
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i) {
            const std::wstring name = L"p" + std::to_wstring(p) + L"v" + std::to_wstring(i);
            DWORD value = 0;
            DWORD size = sizeof value;
            ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS)
                << "lost " << p << "/" << i;
            EXPECT_EQ(value, static_cast<DWORD>(p * 1000 + i));
        }
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, AKilledWriterLeavesEveryValueWhole) {
    HKEY key = Create(HKEY_CURRENT_USER, kPresetKey);
    const DWORD start = 0;
    ASSERT_EQ(
        RegSetValueExW(key, L"Counter", 0, REG_NONE, reinterpret_cast<const BYTE*>(&start), 4),
        ERROR_SUCCESS);
    std::mt19937 random(777);
    std::uniform_int_distribution<int> delay(0, 3000);
    DWORD lastSeen = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const pid_t child = StartChild([round] {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kPresetKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
                return false;
            for (DWORD i = 0;; ++i) {
                // Eight bytes whose halves must always agree.
                const DWORD pair[2] = {static_cast<DWORD>(round) * 100000 + i,
                                       static_cast<DWORD>(round) * 100000 + i};
                RegSetValueExW(key, L"Counter", 0, REG_NONE, reinterpret_cast<const BYTE*>(pair),
                               sizeof pair);
            }
            return true;
        });
        // Killed only once it is known to be writing (a loaded machine may take a while to start
        // it), at a random point of some later write.
        const bool writing = WaitUntil([&] {
            DWORD seen[2] = {0, 0};
            DWORD seenSize = sizeof seen;
            return RegQueryValueExW(key, L"Counter", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(seen), &seenSize) == ERROR_SUCCESS &&
                   seenSize == 8 && seen[0] >= static_cast<DWORD>(round) * 100000;
        });
        if (!writing) {
            ::kill(child, SIGKILL);
            WaitChild(child);
            FAIL() << "the writer never wrote";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        ASSERT_EQ(WaitChild(child), -1);
        DWORD pair[2] = {0, 0};
        DWORD size = sizeof pair;
        ASSERT_EQ(RegQueryValueExW(key, L"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(pair),
                                   &size),
                  ERROR_SUCCESS);
        ASSERT_EQ(size, 8u);
        EXPECT_EQ(pair[0], pair[1]);
        EXPECT_GE(pair[0], lastSeen);
        lastSeen = pair[0];
    }
    EXPECT_GT(lastSeen, 0u);
    // The store stays writable after all those deaths.
    EXPECT_EQ(RegSetValueExW(key, L"After", 0, REG_NONE, reinterpret_cast<const BYTE*>(&start), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, AnUnreadableStoreIsReportedAndLeftAlone) {
    const std::string garbage(4096, '\x5A');
    WriteBytes(root() / "registry.db", garbage);
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPresetKey, 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPresetKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_BADDB);
    const DWORD value = 1;
    EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, L"v", 0, REG_NONE,
                             reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_BADDB);
    EXPECT_EQ(ReadBytes(root() / "registry.db"), garbage);
}

}  // namespace
