// SPDX-License-Identifier: ISC
// The preset entry points of the built plug-in, called as a host calls them: loaded by path, with
// trees that this test builds, extends through the plug-in and destroys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "params/ElementTree.h"
#include "plugin/PluginApi.h"
#include "support/LoadedPlugin.h"
#include "support/winapi_machine.h"
#include "tests/params/StoreTestSupport.h"

namespace {

const std::wstring kSubkeyText = ScopedMachineRoot::TestsKey(L"Preset");
const wchar_t* const kSubkey = kSubkeyText.c_str();
const wchar_t kSection[] = L"Preset";

// The library, loaded once for the suite, and its entry points.
std::unique_ptr<testing_support::LoadedPlugin> library;
testing_support::EntryPoints plugin;

// A record the plug-in made, given back through Free.
struct RecordDeleter {
    void operator()(EffectSettings* record) const { plugin.free(record); }
};
using Record = std::unique_ptr<EffectSettings, RecordDeleter>;

struct Stored {
    uint32_t frequency, amplitude, depth;
    bool operator==(const Stored&) const = default;
};

void ExpectParameters(const EffectSettings& record, double frequency, double dryLevel,
                      int32_t depth) {
    EXPECT_EQ(record.frequency, frequency);
    EXPECT_EQ(record.dryLevel, dryLevel);
    EXPECT_EQ(record.depth, depth);
}

// Everything but the three parameters is zero in a new record.
void ExpectNoStream(const EffectSettings& record) {
    EffectSettings zero;
    std::memset(&zero, 0, sizeof zero);
    EffectSettings rest = record;
    rest.frequency = rest.dryLevel = 0.0;
    rest.depth = 0;
    EXPECT_EQ(std::memcmp(&rest, &zero, sizeof zero), 0);
}

class Presets : public winapi_test::TempMachine {
  protected:
    static void SetUpTestSuite() {
        library = std::make_unique<testing_support::LoadedPlugin>();
        plugin = library->api();
    }
    // Every tree the plug-in extended is gone by now, so its destructors may go too.
    static void TearDownTestSuite() {
        plugin = {};
        library.reset();
    }

    void SetUp() override {
        TempMachine::SetUp();
        iniFile = PlatformPath("presets.ini");
    }

    std::wstring iniFile;

    Record FromFile(const std::wstring& file, const wchar_t* section = kSection) {
        EffectSettings* out = nullptr;
        EXPECT_EQ(plugin.initialize(file.c_str(), section, nullptr, &out), 1);
        return Record(out);
    }
    Record FromRegistry(const wchar_t* subkey = kSubkey) {
        EffectSettings* out = nullptr;
        EXPECT_EQ(plugin.initialize(nullptr, subkey, HKEY_CURRENT_USER, &out), 1);
        return Record(out);
    }
    Record FromTree(enXml* tree) {
        EffectSettings* out = nullptr;
        EXPECT_EQ(plugin.initializeXml(tree, &out), 1);
        return Record(out);
    }
    void WriteIni(const std::string& body) {
        std::ofstream(root() / "presets.ini", std::ios::binary) << body;
    }
    Stored StoredInRegistry() {
        Stored stored{0, 0, 0};
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSubkey, 0, KEY_READ, &key), ERROR_SUCCESS);
        uint32_t* fields[] = {&stored.frequency, &stored.amplitude, &stored.depth};
        const wchar_t* names[] = {L"Frequency", L"Amplitude", L"Depth"};
        for (int i = 0; i < 3; ++i) {
            DWORD type = 99, size = 4;
            EXPECT_EQ(RegQueryValueExW(key, names[i], nullptr, &type,
                                       reinterpret_cast<BYTE*>(fields[i]), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
            EXPECT_EQ(size, 4u);
        }
        RegCloseKey(key);
        return stored;
    }
};

TEST_F(Presets, DefaultsDifferBetweenFilesAndTrees) {
    Record missingFile = FromFile(PlatformPath("no such file.ini"));
    ExpectParameters(*missingFile, 10.0, 0.0, 50);
    ExpectNoStream(*missingFile);

    WriteIni("[Other]\r\nFrequency=300\r\n");
    ExpectParameters(*FromFile(iniFile), 10.0, 0.0, 50);
    ExpectParameters(*FromRegistry(L"Software\\No Such Key"), 10.0, 0.0, 50);

    enXml tree(L"Preset");
    tree.CreateChild(L"Unrelated")->SetAttribute(L"Value", L"1");
    Record fromTree = FromTree(&tree);
    ExpectParameters(*fromTree, 5.0, 0.5, 50);
    ExpectNoStream(*fromTree);
    // Reading leaves the host's tree as it was.
    EXPECT_EQ(tree.GetFirstChild(), tree.GetLastChild());
}

TEST_F(Presets, StoredValuesAreClamped) {
    struct Row {
        const wchar_t* frequency;
        const wchar_t* amplitude;
        const wchar_t* depth;
        double expectedFrequency, expectedDryLevel;
        int32_t expectedDepth;
    };
    const Row rows[] = {
        {L"0", L"0", L"1", 0.1, 1.0, 1},
        {L"5", L"100", L"100", 0.1, 0.0, 100},
        {L"10", L"42", L"50", 0.1, 0.58, 50},
        {L"1001", L"101", L"101", 10.0, 0.0, 100},
        {L"2500", L"250", L"0", 10.0, 0.0, 1},
        // Negative texts are the unsigned values with the top bit set: above every bound.
        {L"-5", L"-1", L"-1", 10.0, 0.0, 100},
        {L"29", L"71", L"7", 0.29, 0.29, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.frequency << " " << row.amplitude << " " << row.depth);
        enXml tree;
        tree.SetChildString(L"Frequency", row.frequency);
        tree.SetChildString(L"amplitude", row.amplitude);
        tree.SetChildString(L"DEPTH", row.depth);
        ExpectParameters(*FromTree(&tree), row.expectedFrequency, row.expectedDryLevel,
                         row.expectedDepth);

        std::wstringstream ini;
        ini << L"[Preset]\nFrequency=" << row.frequency << L"\nAmplitude=" << row.amplitude
            << L"\nDepth=" << row.depth << L"\n";
        const std::wstring text = ini.str();
        WriteIni(std::string(text.begin(), text.end()));
        ExpectParameters(*FromFile(iniFile), row.expectedFrequency, row.expectedDryLevel,
                         row.expectedDepth);
    }
}

TEST_F(Presets, SavePresetWritesTheThreeValues) {
    WriteIni("[Preset]\r\nFrequency=750\r\nAmplitude=30\r\nDepth=20\r\n");
    Record loaded = FromFile(iniFile);
    ExpectParameters(*loaded, 7.5, 0.7, 20);
    const EffectSettings before = *loaded;

    std::filesystem::remove(root() / "presets.ini");
    EXPECT_EQ(plugin.savePreset(iniFile.c_str(), kSection, nullptr, loaded.get()), 1);
    EXPECT_EQ(
        winapi_test::ReadBytes(root() / "presets.ini"),
        winapi_test::NewIniFileBytes(L"[Preset]\r\nFrequency=750\r\nAmplitude=30\r\nDepth=20\r\n"));

    EXPECT_EQ(plugin.savePreset(nullptr, kSubkey, HKEY_CURRENT_USER, loaded.get()), 1);
    EXPECT_EQ(StoredInRegistry(), (Stored{750, 30, 20}));

    enXml tree;
    EXPECT_EQ(plugin.savePresetXml(&tree, loaded.get()), 1);
    EXPECT_EQ(ValueOf(tree, L"Frequency"), L"750");
    EXPECT_EQ(ValueOf(tree, L"Amplitude"), L"30");
    EXPECT_EQ(ValueOf(tree, L"Depth"), L"20");

    // No save changes the record.
    EXPECT_EQ(std::memcmp(&before, loaded.get(), sizeof before), 0);
}

TEST_F(Presets, EveryStoredValueComesBackFromASave) {
    for (uint32_t frequency = 10; frequency <= 1000; ++frequency) {
        const uint32_t amplitude = frequency % 101;
        const uint32_t depth = 1 + frequency % 100;
        enXml tree;
        tree.SetChildInt(L"Frequency", static_cast<int32_t>(frequency));
        tree.SetChildInt(L"Amplitude", static_cast<int32_t>(amplitude));
        tree.SetChildInt(L"Depth", static_cast<int32_t>(depth));
        Record record = FromTree(&tree);
        enXml saved;
        ASSERT_EQ(plugin.savePresetXml(&saved, record.get()), 1);
        int32_t back[3] = {-1, -1, -1};
        saved.GetChildInt(L"Frequency", back[0]);
        saved.GetChildInt(L"Amplitude", back[1]);
        saved.GetChildInt(L"Depth", back[2]);
        ASSERT_EQ((Stored{static_cast<uint32_t>(back[0]), static_cast<uint32_t>(back[1]),
                          static_cast<uint32_t>(back[2])}),
                  (Stored{frequency, amplitude, depth}))
            << "stored " << frequency << " " << amplitude << " " << depth;
    }
}

TEST_F(Presets, RoundTripsThroughEveryPlace) {
    EffectSettings* made = nullptr;
    enXml source;
    source.SetChildInt(L"Frequency", 230);
    source.SetChildInt(L"Amplitude", 81);
    source.SetChildInt(L"Depth", 99);
    ASSERT_EQ(plugin.initializeXml(&source, &made), 1);
    Record record(made);

    ASSERT_EQ(plugin.savePreset(iniFile.c_str(), kSection, nullptr, record.get()), 1);
    ExpectParameters(*FromFile(iniFile), 2.3, 0.19, 99);
    ASSERT_EQ(plugin.savePreset(nullptr, kSubkey, HKEY_CURRENT_USER, record.get()), 1);
    ExpectParameters(*FromRegistry(), 2.3, 0.19, 99);
    EXPECT_EQ(StoredInRegistry(), (Stored{230, 81, 99}));
}

TEST_F(Presets, TheRegistryWinsOverTheFileAndLoadPresetIsInitialize) {
    WriteIni("[Preset]\r\nFrequency=100\r\nAmplitude=10\r\nDepth=10\r\n");
    enXml tree;
    tree.SetChildInt(L"Frequency", 300);
    tree.SetChildInt(L"Amplitude", 60);
    tree.SetChildInt(L"Depth", 30);
    Record fromTree = FromTree(&tree);
    ASSERT_EQ(plugin.savePreset(nullptr, kSubkey, HKEY_CURRENT_USER, fromTree.get()), 1);

    EffectSettings* both = nullptr;
    ASSERT_EQ(plugin.initialize(iniFile.c_str(), kSubkey, HKEY_CURRENT_USER, &both), 1);
    Record fromBoth(both);
    ExpectParameters(*fromBoth, 3.0, 0.4, 30);

    EffectSettings* loaded = nullptr;
    ASSERT_EQ(plugin.loadPreset(iniFile.c_str(), kSubkey, HKEY_CURRENT_USER, &loaded), 1);
    Record viaLoadPreset(loaded);
    EXPECT_EQ(std::memcmp(fromBoth.get(), viaLoadPreset.get(), sizeof(EffectSettings)), 0);

    EffectSettings* fileOnly = nullptr;
    ASSERT_EQ(plugin.loadPreset(iniFile.c_str(), kSection, nullptr, &fileOnly), 1);
    Record fromFile(fileOnly);
    ExpectParameters(*fromFile, 1.0, 0.9, 10);
}

TEST_F(Presets, ASaveThatDidNotHappenIsReported) {
    Record record = FromFile(iniFile);
    const auto bad = reinterpret_cast<HKEY>(uintptr_t{0x1234});
    EXPECT_EQ(plugin.savePreset(nullptr, kSubkey, bad, record.get()), 0);

    const std::wstring missingFolder = PlatformPath("missing/presets.ini");
    EXPECT_EQ(plugin.savePreset(missingFolder.c_str(), kSection, nullptr, record.get()), 0);

    WriteIni("[Preset]\r\nDepth=7\r\n");
    std::filesystem::permissions(root() / "presets.ini", std::filesystem::perms::owner_read);
    if (!winapi_test::ReadOnlyFilesRefuseWrites(root() / "presets.ini")) {
        GTEST_SKIP() << winapi_test::kReadOnlyIgnored;
    }
    // A file without any write permission is read-only, as the platform's read-only attribute.
    EXPECT_EQ(plugin.savePreset(iniFile.c_str(), kSection, nullptr, record.get()), 0);
    EXPECT_EQ(winapi_test::ReadBytes(root() / "presets.ini"), "[Preset]\r\nDepth=7\r\n");
}

// A host's tree: the plug-in replaces the value of a child the host made, appends an attribute
// to a host child that lacks "Value" (growing the host's array) and adds the missing child. The
// host then works on and destroys the plug-in's nodes, and unloads the plug-in only after that.
TEST_F(Presets, TreesCrossTheLibraryBoundary) {
    auto* document = new enXml(L"Document");
    enXml* preset = document->CreateChild(L"Preset");
    enXml* hostName = preset->CreateChild(L"Name");
    hostName->SetAttribute(L"Value", L"Slow wobble");
    enXml* frequency = preset->CreateChild(L"frequency");
    frequency->SetAttribute(L"Unit", L"cHz");
    frequency->SetAttribute(L"value", L"300");
    enXml* amplitude = preset->CreateChild(L"Amplitude");
    amplitude->SetAttribute(L"Comment", L"no value yet");

    Record record = FromTree(preset);
    ExpectParameters(*record, 3.0, 0.5, 50);
    record->frequency = 4.5;
    record->depth = 80;
    record->dryLevel = 0.75;
    ASSERT_EQ(plugin.savePresetXml(preset, record.get()), 1);

    ASSERT_EQ(preset->GetLastChild()->GetParent(), preset);
    auto* depth = static_cast<enXml*>(preset->GetLastChild());
    EXPECT_EQ(depth->name, L"Depth");
    EXPECT_EQ(ValueOf(*preset, L"Depth"), L"80");
    std::vector<coTree*> order;
    for (coTree* child = preset->GetFirstChild(); child; child = child->GetNextSibling())
        order.push_back(child);
    EXPECT_EQ(order, (std::vector<coTree*>{hostName, frequency, amplitude, depth}));
    ASSERT_EQ(frequency->attributes.size(), 2u);
    EXPECT_EQ(frequency->attributes[1].name, L"value");
    EXPECT_EQ(frequency->attributes[1].value, L"450");
    ASSERT_EQ(amplitude->attributes.size(), 2u);
    EXPECT_EQ(amplitude->attributes[1].value, L"25");

    // The host grows and rewrites what the plug-in allocated.
    for (int i = 0; i < 50; ++i) depth->SetAttributeInt((L"Extra" + std::to_wstring(i)).c_str(), i);
    depth->SetAttribute(L"Value", std::wstring(500, L'9'));
    depth->CreateChild(L"HostChildOfAPluginNode");
    // A second save replaces values in place and adds nothing.
    ASSERT_EQ(plugin.savePresetXml(preset, record.get()), 1);
    EXPECT_EQ(ValueOf(*preset, L"Depth"), L"80");
    EXPECT_EQ(preset->GetLastChild(), depth);

    // A plug-in node destroyed on its own, then everything else with the host's document.
    delete static_cast<coTree*>(depth);
    EXPECT_EQ(preset->GetLastChild(), amplitude);
    ASSERT_EQ(plugin.savePresetXml(preset, record.get()), 1);
    EXPECT_EQ(ValueOf(*preset, L"Depth"), L"80");
    delete static_cast<coTree*>(document);
}

}  // namespace
