// SPDX-License-Identifier: ISC
// The profile functions' work grows in proportion to the file, never to its square: counted in
// heap allocations (which every line and every name costs), not in time, for files of N and 4N
// sections or keys. Speed itself is measured by bench/ProfileBench.cpp.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "../support/ReplacedAllocator.h"
#include "../support/winapi_machine.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

bool testing_support::OnAllocation() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return false;
}

namespace {

struct ScalingCase {
    const char* name;
    // The file for a size: `count` sections, or `count` lines in one section.
    std::function<std::string(int count)> file;
    std::function<void(const std::wstring& path, int count)> call;
};

std::string Sections(int count, const char* spelling = "Preset ") {
    std::string text;
    for (int i = 0; i < count; ++i)
        // Appended piece by piece: GCC 12 reports a false overlap in "literal" + std::string&&.
        text.append("[").append(spelling).append(std::to_string(i)).append("]\r\nDepth=20\r\n");
    return text;
}

std::string OneSectionOfKeys(int count, bool sameKey) {
    std::string text = "[Preset]\r\n";
    for (int i = 0; i < count; ++i)
        text.append(sameKey ? std::string("Depth") : std::string("Key ").append(std::to_string(i)))
            .append("=20\r\n");
    return text;
}

void PrintTo(const ScalingCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<wchar_t>& Buffer() {
    static std::vector<wchar_t> buffer(1 << 20);
    return buffer;
}

class ProfileScaling : public winapi_test::TempMachine,
                       public ::testing::WithParamInterface<ScalingCase> {
  protected:
    long AllocationsFor(int count) {
        const std::filesystem::path file = root() / "scaling.ini";
        winapi_test::WriteBytes(file, GetParam().file(count));
        const std::wstring path = file.wstring();
        const long before = allocations.load();
        GetParam().call(path, count);
        return allocations.load() - before;
    }
};

TEST_P(ProfileScaling, FourTimesTheFileCostsAboutFourTimesTheWork) {
    constexpr int kCount = 500;
    const long small = AllocationsFor(kCount);
    const long large = AllocationsFor(4 * kCount);
    ASSERT_GT(small, 0);
    // Linear work gives a ratio near 4; work that grows with the square, 16.
    EXPECT_LT(static_cast<double>(large) / static_cast<double>(small), 5.0)
        << small << " allocations for " << kCount << ", " << large << " for " << 4 * kCount;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ProfileScaling,
    ::testing::Values(
        ScalingCase{"SectionNames", [](int n) { return Sections(n); },
                    [](const std::wstring& path, int) {
                        EXPECT_GT(GetPrivateProfileStringW(nullptr, nullptr, L"", Buffer().data(),
                                                           Buffer().size(), path.c_str()),
                                  0u);
                    }},
        // The names differ in letter case only from the second spelling on: one name in all.
        ScalingCase{"SectionNamesGivenTwice",
                    [](int n) { return Sections(n / 2) + Sections(n / 2, "PRESET "); },
                    [](const std::wstring& path, int) {
                        GetPrivateProfileStringW(nullptr, nullptr, L"", Buffer().data(),
                                                 Buffer().size(), path.c_str());
                    }},
        ScalingCase{"KeyNames", [](int n) { return OneSectionOfKeys(n, false); },
                    [](const std::wstring& path, int) {
                        EXPECT_GT(GetPrivateProfileStringW(L"Preset", nullptr, L"", Buffer().data(),
                                                           Buffer().size(), path.c_str()),
                                  0u);
                    }},
        ScalingCase{"ValueOfTheLastSection", [](int n) { return Sections(n); },
                    [](const std::wstring& path, int n) {
                        const std::wstring section = L"preset " + std::to_wstring(n - 1);
                        EXPECT_EQ(
                            20u, GetPrivateProfileIntW(section.c_str(), L"DEPTH", 0, path.c_str()));
                    }},
        ScalingCase{"WriteToTheLastSection", [](int n) { return Sections(n); },
                    [](const std::wstring& path, int n) {
                        const std::wstring section = L"Preset " + std::to_wstring(n - 1);
                        EXPECT_TRUE(WritePrivateProfileStringW(section.c_str(), L"Depth", L"21",
                                                               path.c_str()));
                    }},
        // Every section of a name goes: here one name given N times, between sections of
        // another name of the same length.
        ScalingCase{"DeleteASectionGivenManyTimes",
                    [](int n) {
                        std::string text;
                        for (int i = 0; i < n; ++i) text += "[Preset]\r\nDepth=20\r\n[Others]\r\n";
                        return text;
                    },
                    [](const std::wstring& path, int) {
                        EXPECT_TRUE(
                            WritePrivateProfileStringW(L"preset", nullptr, nullptr, path.c_str()));
                    }},
        ScalingCase{"DeleteAKeyGivenManyTimes", [](int n) { return OneSectionOfKeys(n, true); },
                    [](const std::wstring& path, int) {
                        EXPECT_TRUE(
                            WritePrivateProfileStringW(L"Preset", L"depth", nullptr, path.c_str()));
                    }}),
    [](const ::testing::TestParamInfo<ScalingCase>& info) { return info.param.name; });

}  // namespace
