// SPDX-License-Identifier: ISC
// The version resources of the shipped DLLs, read back as Explorer and a host's plug-in list
// read them (version.dll), against the project's version.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LoadedPlugin.h"
#include "version/Version.h"

namespace {

// Copies a file's version resource into memory once and answers every later query from that copy.
// The test builds a table of the DLLs to check, then opens each one and compares its binary
// version fields and its strings with the project's version macros and the row's texts. The buffer
// doubles as the success flag, so found() has to hold before Fixed() or String() is called.
class VersionResource {
  public:
    explicit VersionResource(const std::wstring& file) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        // Size 0 means that there is no such file or that it has no version resource; the buffer
        // stays empty, which found() reports.
        if (size == 0) return;
        data_.resize(size);
        // A failed read drops the zeroed buffer, so that found() does not take it for a resource.
        if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) data_.clear();
    }
    bool found() const { return !data_.empty(); }
    // The result points into data_, so it must not outlive this object. Null when the root block
    // is missing or too short.
    const VS_FIXEDFILEINFO* Fixed() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\", &value, &length) ||
            length < sizeof(VS_FIXEDFILEINFO)) {
            return nullptr;
        }
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }
    // A value of the US English Unicode string table; "(none)" when there is none.
    std::wstring String(const wchar_t* name) const {
        // 0409 is the language and 04B0 (1200) the code page, both in hex; strings stored under
        // any other pair read as "(none)".
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length)) return L"(none)";
        return static_cast<const wchar_t*>(value);
    }

  private:
    std::vector<BYTE> data_;
};

std::wstring Wide(const char* text) {
    // Widens char by char without a code page, which is right for ASCII text alone.
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

TEST(VersionResource, EveryShippedDllCarriesTheProjectsVersionAndMaker) {
    const std::wstring bin = testing_support::BinaryFolder().wstring();
    struct Row {
        std::wstring file;
        std::wstring name;
        std::wstring description;
    };
    std::vector<Row> rows = {
        {bin + L"\\Plugin.dll", L"Plugin.dll", L"Vibrato audio effect plug-in"},
        {bin + L"\\languages\\German.dll", L"German.dll",
         L"Vibrato plug-in, German language module"},
    };
#ifdef FORMATS_LIB
    // The VST3 and CLAP plug-ins, where the build makes them.
    for (const std::wstring layout : {L"mono", L"stereo"}) {
        const std::wstring name = L"vibrato-" + layout;
        rows.push_back({FORMATS_LIB L"\\clap\\" + name + L".clap", name + L".clap",
                        L"Vibrato (" + layout + L") CLAP plug-in"});
        // A VST3 plug-in is a bundle folder, with the DLL of the same name inside it.
        rows.push_back({FORMATS_LIB L"\\vst3\\" + name + L".vst3\\Contents\\" VST3_ARCH L"-win\\" +
                            name + L".vst3",
                        name + L".vst3", L"Vibrato (" + layout + L") VST3 plug-in"});
    }
#endif
    // MAKELONG takes the low word first: version 1.2 gives 0x00010002, as dwFileVersionMS holds
    // it.
    const DWORD versionMs = MAKELONG(VIBRATO_VERSION_MINOR, VIBRATO_VERSION_MAJOR);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file.begin(), row.file.end()));
        const VersionResource resource(row.file);
        // A failed assertion ends the whole test, so the rows after it go unchecked.
        ASSERT_TRUE(resource.found());
        const VS_FIXEDFILEINFO* fixed = resource.Fixed();
        ASSERT_NE(nullptr, fixed);
        EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
        EXPECT_EQ(versionMs, fixed->dwFileVersionMS);
        EXPECT_EQ(0u, fixed->dwFileVersionLS);
        EXPECT_EQ(versionMs, fixed->dwProductVersionMS);
        EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);
        EXPECT_EQ(Wide(VIBRATO_VERSION_STRING), resource.String(L"FileVersion"));
        EXPECT_EQ(Wide(VIBRATO_VERSION_STRING), resource.String(L"ProductVersion"));
        EXPECT_EQ(L"Kelvora Ltd (CY)", resource.String(L"CompanyName"));
        EXPECT_EQ(L"Vibrato", resource.String(L"ProductName"));
        EXPECT_EQ(row.description, resource.String(L"FileDescription"));
        EXPECT_EQ(row.name, resource.String(L"OriginalFilename"));
        EXPECT_EQ(L"Copyright (c) Kelvora Ltd (CY), ISC License",
                  resource.String(L"LegalCopyright"));
    }
}

}  // namespace
