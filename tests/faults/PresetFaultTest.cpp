// SPDX-License-Identifier: ISC
// Presets saved through SavePreset while things go wrong. Whatever happens, every INI file and
// the registry store stay readable and each stored value is the one it held before or the one
// being written, never anything else; a save that did not happen reports 0.
//
// The writers are child processes. Each saves record i of a sequence in which Frequency is
// 10 + i % 900, Amplitude i % 100 and Depth 1 + i % 100, so the three values of one save agree
// modulo 100, and those of a save cut off between two values are one step apart.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "support/LoadedPlugin.h"
#include "support/winapi_machine.h"

namespace {

using winapi_test::HandToUnprivilegedUser;
using winapi_test::ReadBytes;
using winapi_test::StartChild;
using winapi_test::StartUnprivilegedChild;
using winapi_test::WaitChild;
using winapi_test::WaitUntil;
using winapi_test::WriteBytes;

struct Stored {
    uint32_t frequency, amplitude, depth;
    bool operator==(const Stored&) const = default;
};

Stored Sequence(long i) {
    return {static_cast<uint32_t>(10 + i % 900), static_cast<uint32_t>(i % 100),
            static_cast<uint32_t>(1 + i % 100)};
}

// True when the three values come from one save or from two saves in a row.
bool OldOrNew(const Stored& s) {
    if (s.frequency < 10 || s.frequency > 909 || s.amplitude > 99 || s.depth < 1 || s.depth > 100)
        return false;
    const uint32_t residues[] = {(s.frequency - 10) % 100, s.amplitude, s.depth - 1};
    for (uint32_t base : residues) {
        bool all = true;
        for (uint32_t r : residues) all = all && (r == base || r == (base + 1) % 100);
        if (all) return true;
    }
    return false;
}

class PresetFaults : public winapi_test::TempMachine {
  protected:
    static constexpr const wchar_t* kSubkey = L"Software\\Vibrato Test\\Preset";

    void SetUp() override {
        TempMachine::SetUp();
        plugin_ = std::make_unique<testing_support::LoadedPlugin>();
        iniPath_ = root() / "presets.ini";
        iniName_ = PlatformPath("presets.ini");
    }
    void TearDown() override {
        plugin_.reset();
        TempMachine::TearDown();
    }

    // SavePreset of the values `stored` to the INI section or registry subkey `place`.
    int Save(const Stored& stored, bool registry, const wchar_t* place = L"Vibrato",
             const wchar_t* fileName = nullptr) const {
        EffectSettings source{};
        source.frequency = stored.frequency / 100.0;
        source.dryLevel = (100.0 - stored.amplitude) / 100.0;
        source.depth = static_cast<int32_t>(stored.depth);
        EffectSettings* record = nullptr;
        if (api().copySettings(&record, &source) != 1) return -1;
        const int result = registry
                               ? api().savePreset(nullptr, place, HKEY_CURRENT_USER, record)
                               : api().savePreset(fileName != nullptr ? fileName : iniName_.c_str(),
                                                  place, nullptr, record);
        api().free(record);
        return result;
    }

    // The three values as stored, when each is there and well formed: in the INI file every
    // line must be one that a save writes (or the untouched "[Keep]" section).
    std::optional<Stored> ReadIni(const std::string& section = "Vibrato") const {
        std::istringstream lines(ReadBytes(iniPath_));
        std::map<std::string, long> values;
        std::string current;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.back() != '\r') return std::nullopt;
            line.pop_back();
            if (line.starts_with('[') && line.ends_with(']')) {
                current = line.substr(1, line.size() - 2);
                continue;
            }
            const size_t equals = line.find('=');
            if (equals == std::string::npos || equals + 1 == line.size() ||
                line.find_first_not_of("0123456789", equals + 1) != std::string::npos)
                return std::nullopt;
            const std::string key = current + "/" + line.substr(0, equals);
            if (values.count(key) != 0) return std::nullopt;
            values[key] = std::stol(line.substr(equals + 1));
        }
        if (values["Keep/keep"] != 1) return std::nullopt;
        const std::string prefix = section + "/";
        if (values.count(prefix + "Frequency") == 0 || values.count(prefix + "Amplitude") == 0 ||
            values.count(prefix + "Depth") == 0)
            return std::nullopt;
        return Stored{static_cast<uint32_t>(values[prefix + "Frequency"]),
                      static_cast<uint32_t>(values[prefix + "Amplitude"]),
                      static_cast<uint32_t>(values[prefix + "Depth"])};
    }

    // The three values from the registry, each exactly four bytes.
    static std::optional<Stored> ReadRegistry(const wchar_t* subkey = kSubkey) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        uint32_t values[3] = {};
        bool whole = true;
        const wchar_t* names[] = {L"Frequency", L"Amplitude", L"Depth"};
        for (int i = 0; i < 3; ++i) {
            DWORD size = sizeof values[i];
            whole = whole &&
                    RegQueryValueExW(key, names[i], nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&values[i]), &size) == ERROR_SUCCESS &&
                    size == 4;
        }
        RegCloseKey(key);
        if (!whole) return std::nullopt;
        return Stored{values[0], values[1], values[2]};
    }

    std::optional<Stored> Read(bool registry) const {
        return registry ? ReadRegistry() : ReadIni();
    }

    void PrepareIni() const { WriteBytes(iniPath_, "[Keep]\r\nkeep=1\r\n"); }

    const testing_support::EntryPoints& api() const { return plugin_->api(); }

    std::unique_ptr<testing_support::LoadedPlugin> plugin_;
    std::filesystem::path iniPath_;
    std::wstring iniName_;
};

// A writer saving without pause is killed at a random moment of a later save, again and again.
TEST_F(PresetFaults, WritersKilledAtRandomMomentsLeaveOldOrNewValues) {
    PrepareIni();
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delay(0, 4000);
    int kills = 0;
    for (const bool registry : {false, true}) {
        SCOPED_TRACE(registry ? "registry" : "INI file");
        const wchar_t* place = registry ? kSubkey : L"Vibrato";
        for (int round = 1; round <= 100; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            const long first = round * 1000L;
            const Stored before = Sequence(first - 1);
            ASSERT_EQ(Save(before, registry, place), 1);
            const pid_t child = StartChild([&] {
                for (long i = first;; ++i) Save(Sequence(i), registry, place);
                return true;
            });
            // Killed only once its saves are landing, some microseconds into a later one.
            if (!WaitUntil([&] { return Read(registry) != before; })) {
                ::kill(child, SIGKILL);
                WaitChild(child);
                FAIL() << "the writer never saved";
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ASSERT_EQ(::kill(child, SIGKILL), 0);
            ASSERT_EQ(WaitChild(child), -1);
            ++kills;
            const std::optional<Stored> after = Read(registry);
            ASSERT_TRUE(after.has_value()) << ReadBytes(iniPath_);
            EXPECT_TRUE(OldOrNew(*after))
                << after->frequency << " " << after->amplitude << " " << after->depth;
        }
        // The next save runs over whatever the last killed one left.
        ASSERT_EQ(Save(Sequence(5), registry, place), 1);
        EXPECT_EQ(Read(registry), Sequence(5));
    }
    EXPECT_EQ(kills, 200);
    RecordProperty("kills", kills);
}

// A file size limit makes the file system refuse writes as a full disk does: for the INI file
// its replacement, for the registry store its journal and pages.
TEST_F(PresetFaults, AFullDiskFailsTheSaveAndKeepsTheOldValues) {
    PrepareIni();
    for (const bool registry : {false, true}) {
        SCOPED_TRACE(registry ? "registry" : "INI file");
        ASSERT_EQ(Save(Sequence(7), registry, registry ? kSubkey : L"Vibrato"), 1);
        const pid_t child = StartChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
            return Save(Sequence(8), registry, registry ? kSubkey : L"Vibrato") == 0;
        });
        EXPECT_EQ(WaitChild(child), 0) << "the save did not report its failure";
        EXPECT_EQ(Read(registry), Sequence(7));
    }
}

TEST_F(PresetFaults, ReadOnlyAndMissingPlacesFailTheSaveAndChangeNothing) {
    namespace fs = std::filesystem;
    PrepareIni();
    ASSERT_EQ(Save(Sequence(3), false), 1);
    const std::string before = ReadBytes(iniPath_);

    fs::permissions(iniPath_,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(Save(Sequence(4), false), 0) << "read-only file";
    fs::permissions(iniPath_, fs::perms::owner_write, fs::perm_options::add);

    // A privileged user writes any folder, so these saves run as an ordinary user then, who owns
    // the machine folder and everything in it: only the missing write bit stands in the way.
    HandToUnprivilegedUser(root());
    fs::permissions(root(), fs::perms::owner_write, fs::perm_options::remove);
    for (const bool registry : {false, true}) {  // the registry store lives in that folder too
        SCOPED_TRACE(registry ? "read-only store folder" : "read-only folder");
        const pid_t child = StartUnprivilegedChild([&] {
            return ::access(root().c_str(), W_OK) != 0 && Save(Sequence(5), registry) == 0;
        });
        EXPECT_EQ(WaitChild(child), 0) << "the save did not fail";
    }
    fs::permissions(root(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadBytes(iniPath_), before);
    EXPECT_EQ(ReadIni(), Sequence(3));

    const std::wstring missing = PlatformPath("missing/presets.ini");
    EXPECT_EQ(Save(Sequence(6), false, L"Vibrato", missing.c_str()), 0) << "missing folder";
    EXPECT_FALSE(fs::exists(root() / "missing"));
}

// Processes saving presets of their own to one INI file (a section each) and under one registry
// key (a subkey each) at the same time: every process's last save is there at the end.
TEST_F(PresetFaults, ConcurrentSaversLoseNoOtherPreset) {
    constexpr int kProcesses = 4;
    constexpr int kSaves = 40;
    PrepareIni();
    const auto name = [](const wchar_t* prefix, int p) {
        return std::wstring(prefix) + std::to_wstring(p);
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(StartChild([&, p] {
            const std::wstring section = name(L"Preset", p);
            const std::wstring subkey = name(L"Software\\Vibrato Test\\Preset", p);
            for (int i = 0; i < kSaves; ++i) {
                if (Save(Sequence(p * 100 + i), false, section.c_str()) != 1) return false;
                if (Save(Sequence(p * 100 + i), true, subkey.c_str()) != 1) return false;
            }
            return true;
        }));
    }
    for (pid_t child : children) EXPECT_EQ(WaitChild(child), 0);
    for (int p = 0; p < kProcesses; ++p) {
        SCOPED_TRACE(testing::Message() << "process " << p);
        EXPECT_EQ(ReadIni("Preset" + std::to_string(p)), Sequence(p * 100 + kSaves - 1));
        EXPECT_EQ(ReadRegistry(name(L"Software\\Vibrato Test\\Preset", p).c_str()),
                  Sequence(p * 100 + kSaves - 1));
    }
}

}  // namespace
