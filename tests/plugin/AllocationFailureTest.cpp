// SPDX-License-Identifier: ISC
// Memory running out inside an entry point: with the Nth allocation of the call refused, for
// every N up to the number the call makes, no exception leaves the plug-in, the result is the
// documented one, and (under AddressSanitizer) nothing leaks. Every heap allocation of the
// process goes through the replaced allocators, which refuse the one this test arms them for.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "params/ElementTree.h"
#include "support/LoadedPlugin.h"
#include "support/ReplacedAllocator.h"
#include "support/winapi_machine.h"

namespace {
// The allocation to refuse, counted down from the moment of arming; negative: refuse none.
std::atomic<long> countdown{-1};
std::atomic<bool> refused{false};
}  // namespace

bool testing_support::OnAllocation() {
    if (countdown.load(std::memory_order_relaxed) < 0) return false;
    if (countdown.fetch_sub(1, std::memory_order_relaxed) != 0) return false;
    refused.store(true, std::memory_order_relaxed);
    return true;
}

namespace {

constexpr long kMostAllocations = 20000;

// Runs `call` with its first, second, ... allocation refused, `prepare` before each run, until a
// run makes no more allocations than were let through; hands `check` each result and whether an
// allocation was refused in that run. Returns the number of allocations of a whole run.
template <class Call, class Check>
long SweepAllocationFailures(const std::function<void()>& prepare, Call call, Check check) {
    for (long n = 0; n < kMostAllocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " refused");
        prepare();
        decltype(call()) result{};
        bool escaped = false;
        refused = false;
        countdown = n;
        try {
            result = call();
        } catch (...) {
            escaped = true;
        }
        countdown = -1;
        const bool failed = refused.load();
        EXPECT_FALSE(escaped) << "an exception left the entry point";
        if (escaped) return n;
        check(result, failed);
        if (!failed) return n;
    }
    ADD_FAILURE() << "more than " << kMostAllocations << " allocations";
    return kMostAllocations;
}

const wchar_t kSection[] = L"Preset";
const std::wstring kSubkeyText = ScopedMachineRoot::TestsKey(L"Allocation");
const wchar_t* const kSubkey = kSubkeyText.c_str();

struct Values {
    uint32_t frequency, amplitude, depth;
};
constexpr Values kStored{750, 30, 20};
constexpr Values kFileDefaults{1000, 100, 50};
constexpr Values kTreeDefaults{500, 50, 50};

class AllocationFailure : public winapi_test::TempMachine {
  protected:
    static void SetUpTestSuite() { library = new testing_support::LoadedPlugin(); }

    void SetUp() override {
        TempMachine::SetUp();
        iniFile = PlatformPath("presets.ini");
    }

    static const testing_support::EntryPoints& Api() { return library->api(); }

    // A record made from the preset must hold, field by field, what was stored or the default
    // (a value whose reading ran out of memory is a value not found); a run without a refused
    // allocation holds exactly what was stored. A refusal may also fail the whole call.
    static void CheckCreated(int result, EffectSettings* record, bool failed,
                             const Values& defaults) {
        if (result == 0) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(nullptr, record);
            return;
        }
        ASSERT_EQ(1, result);
        ASSERT_NE(nullptr, record);
        const auto either = [&](double field, double stored, double fallback) {
            EXPECT_TRUE(field == stored || (failed && field == fallback)) << field;
        };
        either(record->frequency, kStored.frequency / 100.0, defaults.frequency / 100.0);
        either(record->dryLevel, (100.0 - kStored.amplitude) / 100.0,
               (100.0 - defaults.amplitude) / 100.0);
        either(record->depth, kStored.depth, defaults.depth);
        Api().free(record);
    }

    static inline testing_support::LoadedPlugin* library = nullptr;
    std::wstring iniFile;
};

TEST_F(AllocationFailure, CreatingARecordFailsWithNullOrReadsWhatItCan) {
    const auto initialize = Api().initialize;
    const auto initializeXml = Api().initializeXml;
    const auto copySettings = Api().copySettings;
    winapi_test::WriteBytes(root() / "presets.ini",
                            "[Preset]\r\nFrequency=750\r\nAmplitude=30\r\nDepth=20\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    for (const auto& [name, value] : {std::pair{L"Frequency", kStored.frequency},
                                      {L"Amplitude", kStored.amplitude},
                                      {L"Depth", kStored.depth}})
        RegSetValueExW(key, name, 0, REG_NONE, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    enXml tree(L"Preset");
    tree.SetChildInt(L"Frequency", kStored.frequency);
    tree.SetChildInt(L"Amplitude", kStored.amplitude);
    tree.SetChildInt(L"Depth", kStored.depth);

    EffectSettings* out = nullptr;
    const auto reset = [&] { out = reinterpret_cast<EffectSettings*>(1); };
    const long fromFile = SweepAllocationFailures(
        reset, [&] { return initialize(iniFile.c_str(), kSection, nullptr, &out); },
        [&](int result, bool failed) { CheckCreated(result, out, failed, kFileDefaults); });
    const long fromRegistry = SweepAllocationFailures(
        reset, [&] { return initialize(nullptr, kSubkey, HKEY_CURRENT_USER, &out); },
        [&](int result, bool failed) { CheckCreated(result, out, failed, kFileDefaults); });
    const long fromTree = SweepAllocationFailures(
        reset, [&] { return initializeXml(&tree, &out); },
        [&](int result, bool failed) { CheckCreated(result, out, failed, kTreeDefaults); });

    EffectSettings source{};
    source.frequency = kStored.frequency / 100.0;
    source.dryLevel = (100.0 - kStored.amplitude) / 100.0;
    source.depth = kStored.depth;
    const long copy = SweepAllocationFailures(
        reset, [&] { return copySettings(&out, &source); },
        [&](int result, bool failed) { CheckCreated(result, out, failed, kStored); });
    // The record is the C allocator's, which the sanitizer keeps for itself.
    EXPECT_GE(copy, testing_support::kCAllocatorReplaced ? 1 : 0);
    RecordProperty("allocations", std::to_string(fromFile) + " " + std::to_string(fromRegistry) +
                                      " " + std::to_string(fromTree));
}

// A save that ran out of memory may fail; each value is then the old or the new one, and a save
// reported as done stored every new value.
TEST_F(AllocationFailure, SavingFailsWithZeroAndLeavesOldOrNewValues) {
    const auto savePreset = Api().savePreset;
    const auto savePresetXml = Api().savePresetXml;
    EffectSettings record{};
    record.frequency = 7.5;
    record.dryLevel = 0.7;
    record.depth = 20;
    const int32_t fresh[] = {750, 30, 20};
    const int32_t old[] = {111, 22, 33};
    const wchar_t* const names[] = {L"Frequency", L"Amplitude", L"Depth"};
    const auto checkValues = [&](int result, bool failed, const auto& readValue) {
        EXPECT_TRUE(result == 1 || (failed && result == 0)) << result;
        for (int i = 0; i < 3; ++i) {
            const int32_t value = readValue(names[i]);
            EXPECT_TRUE(value == fresh[i] || (result == 0 && value == old[i]))
                << names[i] << " " << value;
        }
    };

    const std::string oldFile = "[Preset]\r\nFrequency=111\r\nAmplitude=22\r\nDepth=33\r\n";
    SweepAllocationFailures([&] { winapi_test::WriteBytes(root() / "presets.ini", oldFile); },
                            [&] { return savePreset(iniFile.c_str(), kSection, nullptr, &record); },
                            [&](int result, bool failed) {
                                checkValues(result, failed, [&](const wchar_t* name) {
                                    return static_cast<int32_t>(
                                        GetPrivateProfileIntW(kSection, name, -1, iniFile.c_str()));
                                });
                            });

    const auto writeRegistry = [&](const int32_t* values) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kSubkey, 0, nullptr, 0,
                                                 KEY_WRITE, nullptr, &key, nullptr));
        for (int i = 0; i < 3; ++i)
            RegSetValueExW(key, names[i], 0, REG_NONE, reinterpret_cast<const BYTE*>(&values[i]),
                           4);
        RegCloseKey(key);
    };
    SweepAllocationFailures(
        [&] { writeRegistry(old); },
        [&] { return savePreset(nullptr, kSubkey, HKEY_CURRENT_USER, &record); },
        [&](int result, bool failed) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kSubkey, 0, KEY_READ, &key));
            checkValues(result, failed, [&](const wchar_t* name) {
                int32_t value = -1;
                DWORD size = 4;
                RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                 &size);
                return value;
            });
            RegCloseKey(key);
        });

    // The tree holds the old values in two children; the third, Depth, is missing at first.
    std::unique_ptr<enXml> tree;
    SweepAllocationFailures(
        [&] {
            tree = std::make_unique<enXml>(L"Preset");
            tree->SetChildInt(L"Frequency", old[0]);
            tree->SetChildInt(L"Amplitude", old[1]);
        },
        [&] { return savePresetXml(tree.get(), &record); },
        [&](int result, bool failed) {
            checkValues(result, failed, [&](const wchar_t* name) {
                int32_t value = old[2];
                tree->GetChildInt(name, value);
                return value;
            });
        });
    tree.reset();
}

TEST_F(AllocationFailure, AStreamOpensWhollyOrNotAtAll) {
    const auto initialize = Api().initialize;
    const auto openStream = Api().openStream;
    const auto closeStream = Api().closeStream;
    EffectSettings* record = nullptr;
    ASSERT_EQ(1, initialize(L"/nonexistent.ini", kSection, nullptr, &record));
    const StreamFormat format{0, 48000};
    const long allocations = SweepAllocationFailures(
        [&] { closeStream(record); }, [&] { return openStream(record, &format); },
        [&](int result, bool failed) {
            EXPECT_TRUE(result == 0 || failed) << result;
            for (float* history : record->history) EXPECT_EQ(result == 0, history != nullptr);
        });
    // One history buffer per channel slot at least; they come from calloc, which is seen only
    // where the test owns the C allocator (not under a sanitizer).
    EXPECT_GE(allocations, testing_support::kCAllocatorReplaced ? 8 : 1);
    RecordProperty("allocations", std::to_string(allocations));
    closeStream(record);
    Api().free(record);
}

LRESULT CALLBACK ParentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, msg, wParam, lParam);
}

TEST_F(AllocationFailure, TheSettingsWindowOpensOrNothingIsLeft) {
    const auto createSettingsWindow = Api().createSettingsWindow;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = L"AllocationFailureHost";
    static const bool registered = RegisterClassExW(&wc) != 0;
    ASSERT_TRUE(registered);
    HWND parent = CreateWindowExW(0, L"AllocationFailureHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0,
                                  800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    EffectSettings record{};
    record.frequency = 5.0;
    record.dryLevel = 0.5;
    record.depth = 50;
    const auto pump = [] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    };
    const long allocations = SweepAllocationFailures(
        pump, [&] { return createSettingsWindow(parent, &record); },
        [&](HWND window, bool failed) {
            EXPECT_TRUE(window != nullptr || failed);
            if (window != nullptr) {
                EXPECT_EQ(window, GetWindow(parent, GW_CHILD));
                DestroyWindow(window);
            }
            pump();
            EXPECT_EQ(nullptr, GetWindow(parent, GW_CHILD));
        });
    EXPECT_GE(allocations, 1);
    RecordProperty("allocations", std::to_string(allocations));
    DestroyWindow(parent);
    pump();
}

}  // namespace
