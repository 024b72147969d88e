// SPDX-License-Identifier: ISC
// Which resource module LoadLanguageModule makes current, for each kind of "Language.ini".
#include <afxwin.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/LanguageModule.h"
#include "support/ScopedMachineRoot.h"
#include "ui/resource.h"

namespace {

namespace fs = std::filesystem;

const HINSTANCE kOwnResources = reinterpret_cast<HINSTANCE>(0x7000);

class LanguageModule : public ::testing::Test {
  protected:
    void SetUp() override { AfxSetResourceHandle(kOwnResources); }
    void TearDown() override {
        HINSTANCE current = AfxGetResourceHandle();
        if (current != kOwnResources) FreeLibrary(current);
        AfxSetResourceHandle(nullptr);
    }
    fs::path ProductFolder() const {
        return machine.path() / "ProgramData" / "Kelvora" / "Sonavell 5.0";
    }
    void WriteLanguageIni(const std::string& text) {
        fs::create_directories(ProductFolder());
        std::ofstream(ProductFolder() / "Language.ini") << text;
    }
    // The language of the settings dialog in the current resource module, or 0 when it has none.
    static WORD DialogLanguage() {
        HINSTANCE module = AfxGetResourceHandle();
        for (WORD language : {0x0407, 0x0419})
            if (FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_PLUGIN_DIALOG), language))
                return language;
        return 0;
    }
    ScopedMachineRoot machine;
};

TEST_F(LanguageModule, NamedModulesThatLoadAreUsed) {
    const fs::path deep = machine.path() / std::string(200, 'l') / std::string(200, 'm');
    fs::create_directories(deep);
    fs::copy_file(GERMAN_RES, deep / "German.res");
    std::wstring backslashed = (deep / "German.res").wstring();
    for (wchar_t& c : backslashed)
        if (c == L'/') c = L'\\';
    struct Row {
        const char* what;
        std::string ini;
    };
    const Row rows[] = {
        {"plain path", "[Language]\nPath=" + std::string(GERMAN_RES) + "\n"},
        {"section and key in other case, quoted",
         "[language]\npath = \"" + std::string(GERMAN_RES) + "\"\n"},
        {"path longer than 260 characters", "[Language]\nPath=" + (deep / "German.res").string()},
        {"backslashes", "[Language]\nPath=" + std::string(backslashed.begin(), backslashed.end())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AfxSetResourceHandle(kOwnResources);
        WriteLanguageIni(row.ini);
        vibrato::LoadLanguageModule();
        ASSERT_NE(AfxGetResourceHandle(), kOwnResources);
        EXPECT_EQ(DialogLanguage(), 0x0407);
        FreeLibrary(AfxGetResourceHandle());
    }
    AfxSetResourceHandle(kOwnResources);
}

TEST_F(LanguageModule, OwnResourcesStayOtherwise) {
    const fs::path broken = machine.path() / "Broken.res";
    std::ofstream(broken) << "not a resource file";
    struct Row {
        const char* what;
        std::string ini;  // empty: no Language.ini at all
    };
    const Row rows[] = {
        {"no Language.ini", ""},
        {"no section", "[Other]\nPath=" + std::string(GERMAN_RES) + "\n"},
        {"no key", "[Language]\nName=German\n"},
        {"empty value", "[Language]\nPath=\n"},
        {"missing file", "[Language]\nPath=" + (machine.path() / "None.res").string() + "\n"},
        {"broken file", "[Language]\nPath=" + broken.string() + "\n"},
        {"a folder", "[Language]\nPath=" + machine.path().string() + "\n"},
        {"module without the dialog", "[Language]\nPath=" NODIALOG_RES "\n"},
        {"dialog without the group box", "[Language]\nPath=" LESS_GROUP_BOX_RES "\n"},
        {"dialog without the depth slider", "[Language]\nPath=" LESS_DEPTH_SLIDER_RES "\n"},
        {"a program", "[Language]\nPath=" + fs::read_symlink("/proc/self/exe").string() + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(ProductFolder() / "Language.ini");
        if (!row.ini.empty()) WriteLanguageIni(row.ini);
        vibrato::LoadLanguageModule();
        EXPECT_EQ(AfxGetResourceHandle(), kOwnResources);
    }
    EXPECT_TRUE(fs::is_directory(ProductFolder()));
}

}  // namespace
