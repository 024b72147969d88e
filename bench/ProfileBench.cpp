// SPDX-License-Identifier: ISC
// The profile functions on INI files of 1,000 to 100,000 sections: a preset read (the three
// values the plug-in reads, from the file's last section), the list of section names a host
// reads to find a preset, and one write that changes a value of the last section (read, change,
// replace on disk under the folder lock).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A fresh machine root for the run, with one file per size, made once and removed at exit.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "profile-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        ::setenv("WINAPI_PREFIX", pattern.c_str(), 1);
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

const std::filesystem::path& Folder() {
    static const BenchFolder folder;
    return folder.path();
}

std::wstring PresetFile(int64_t sections) {
    const std::filesystem::path path = Folder() / ("presets-" + std::to_string(sections) + ".ini");
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        for (int64_t i = 0; i < sections; ++i)
            out << "[Preset " << i << "]\r\nFrequency=750\r\nAmplitude=30\r\nDepth=20\r\n";
    }
    return path.wstring();
}

std::wstring LastSection(int64_t sections) {
    return L"Preset " + std::to_wstring(sections - 1);
}

void BM_ReadPreset(benchmark::State& state) {
    const std::wstring file = PresetFile(state.range(0));
    const std::wstring section = LastSection(state.range(0));
    for (auto _ : state) {
        for (const wchar_t* key : {L"Frequency", L"Amplitude", L"Depth"})
            benchmark::DoNotOptimize(GetPrivateProfileIntW(section.c_str(), key, 0, file.c_str()));
    }
    if (GetPrivateProfileIntW(section.c_str(), L"Depth", 0, file.c_str()) != 20)
        state.SkipWithError("the last section did not read back");
}

void BM_SectionNames(benchmark::State& state) {
    const std::wstring file = PresetFile(state.range(0));
    std::vector<wchar_t> names(static_cast<size_t>(state.range(0)) * 16 + 2);
    DWORD length = 0;
    for (auto _ : state) {
        length = GetPrivateProfileStringW(nullptr, nullptr, L"", names.data(),
                                          static_cast<DWORD>(names.size()), file.c_str());
        benchmark::DoNotOptimize(length);
    }
    if (length == 0 || length == names.size() - 2) state.SkipWithError("the list did not fit");
}

void BM_WriteValue(benchmark::State& state) {
    const std::wstring file = PresetFile(state.range(0));
    const std::wstring section = LastSection(state.range(0));
    int value = 0;
    for (auto _ : state) {
        // A value other than the file's, so that every write replaces the file.
        const std::wstring text = std::to_wstring(100 + (value++ % 2));
        if (!WritePrivateProfileStringW(section.c_str(), L"Depth", text.c_str(), file.c_str()))
            state.SkipWithError("the write failed");
    }
}

BENCHMARK(BM_ReadPreset)
    ->ArgName("sections")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionNames)
    ->ArgName("sections")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteValue)
    ->ArgName("sections")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
