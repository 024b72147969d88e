// SPDX-License-Identifier: ISC
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "params/ParameterStore.h"
#include "support/winapi_machine.h"
#include "tests/params/StoreTestSupport.h"

using vibrato::LoadParameters;
using vibrato::LssBlob;
using vibrato::SaveParameters;

namespace {

const std::wstring kSubkeyText = ScopedMachineRoot::TestsKey(L"Preset");
const wchar_t* const kSubkey = kSubkeyText.c_str();
const wchar_t kSection[] = L"Preset";

// One variable of every kind, in the order of kAllTypes and kAllNames.
struct AllKinds {
    int32_t integer;
    uint32_t unsignedInteger;
    int32_t dword;
    float single;
    double dual;
    std::wstring text;
    LssBlob blob;

    ~AllKinds() { delete[] blob.data; }
};
const wchar_t kAllTypes[] = L"INT UINT DWORD FLOAT DOUBLE STRING LSS";
const wchar_t* const kAllNames[] = {L"Integer", L"Unsigned", L"Dword", L"Single",
                                    L"Dual",    L"Text",     L"Blob"};

// The place a call addresses, as its first four arguments.
struct Place {
    const char* what;
    const wchar_t* fileName;
    const wchar_t* section;
    HKEY rootKey;
    enXml* element;
};

void Save(const Place& place, AllKinds& v, int expected = 1) {
    EXPECT_EQ(SaveParameters(place.fileName, place.section, place.rootKey, place.element, kAllNames,
                             kAllTypes, &v.integer, &v.unsignedInteger, &v.dword, &v.single,
                             &v.dual, &v.text, &v.blob),
              expected);
}

void Load(const Place& place, AllKinds& v) {
    LoadParameters(place.fileName, place.section, place.rootKey, place.element, kAllNames,
                   kAllTypes, &v.integer, &v.unsignedInteger, &v.dword, &v.single, &v.dual, &v.text,
                   &v.blob);
}

// Values whose texts survive the six significant digits of the floating text forms.
AllKinds Written() {
    auto* bytes = new uint8_t[3]{0x01, 0xAB, 0xFF};
    return AllKinds{-7, 0xFFFFFFFFu, 50, 0.125f, -1234.5, L"two words \u00E9", LssBlob{3, bytes}};
}

AllKinds Poisoned() {
    return AllKinds{111, 222, 333, 4.5f, 5.5, L"poison", LssBlob{99, nullptr}};
}

void ExpectWritten(const AllKinds& v) {
    EXPECT_EQ(v.integer, -7);
    EXPECT_EQ(v.unsignedInteger, 0xFFFFFFFFu);
    EXPECT_EQ(v.dword, 50);
    EXPECT_EQ(v.single, 0.125f);
    EXPECT_EQ(v.dual, -1234.5);
    EXPECT_EQ(v.text, L"two words \u00E9");
    ASSERT_EQ(v.blob.length, 3);
    ASSERT_NE(v.blob.data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(v.blob.data, v.blob.data + 3),
              (std::vector<uint8_t>{0x01, 0xAB, 0xFF}));
}

// A registry value's type and bytes, read back with the platform's own query.
struct StoredValue {
    LSTATUS status;
    DWORD type;
    std::vector<uint8_t> bytes;
};
StoredValue QueryStored(const wchar_t* subkey, const wchar_t* name) {
    StoredValue stored{ERROR_FILE_NOT_FOUND, 0, {}};
    HKEY key = nullptr;
    stored.status = RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key);
    if (stored.status != ERROR_SUCCESS) return stored;
    DWORD size = 0;
    stored.status = RegQueryValueExW(key, name, nullptr, &stored.type, nullptr, &size);
    if (stored.status == ERROR_SUCCESS) {
        stored.bytes.resize(size);
        stored.status =
            RegQueryValueExW(key, name, nullptr, &stored.type, stored.bytes.data(), &size);
    }
    RegCloseKey(key);
    return stored;
}

void SetStored(const wchar_t* subkey, const wchar_t* name, const std::vector<uint8_t>& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExW(key, name, 0, REG_NONE, bytes.data(), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

template <class T>
std::vector<uint8_t> BytesOf(const T& value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

class ParameterStore : public winapi_test::TempMachine {
  protected:
    void SetUp() override {
        TempMachine::SetUp();
        iniFile = PlatformPath("preset.ini");
    }

    std::wstring iniFile;
    enXml element;

    std::vector<Place> AllPlaces() {
        return {{"element", nullptr, nullptr, nullptr, &element},
                {"registry", nullptr, kSubkey, HKEY_CURRENT_USER, nullptr},
                {"INI file", iniFile.c_str(), kSection, nullptr, nullptr}};
    }
};

TEST_F(ParameterStore, EveryKindRoundTripsThroughEveryPlace) {
    for (const Place& place : AllPlaces()) {
        SCOPED_TRACE(place.what);
        AllKinds written = Written();
        Save(place, written);
        AllKinds read = Poisoned();
        Load(place, read);
        ExpectWritten(read);
        // Saving the values read gives the same values again.
        Save(place, read);
        AllKinds again = Poisoned();
        Load(place, again);
        ExpectWritten(again);
    }
}

TEST_F(ParameterStore, ElementLayout) {
    AllKinds written = Written();
    written.single = 0.1f;
    written.dual = 3.14159265358979;
    Save({"element", nullptr, nullptr, nullptr, &element}, written);
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> expected = {
        {L"Integer", L"-7"},      {L"Unsigned", L"-1"},         {L"Dword", L"50"},
        {L"Single", L"0.1"},      {L"Dual", L"3.14159"},        {L"Text", L"two words \u00E9"},
        {L"SIZE_LSS_Blob", L"3"}, {L"DATA_LSS_Blob", L"01ABFF"}};
    coTree* node = element.GetFirstChild();
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(testing::Message() << name);
        ASSERT_NE(node, nullptr);
        auto* child = static_cast<enXml*>(node);
        EXPECT_EQ(child->name, name);
        ASSERT_EQ(child->attributes.size(), 1u);
        EXPECT_EQ(child->attributes[0].name, L"Value");
        EXPECT_EQ(child->attributes[0].value, value);
        node = node->GetNextSibling();
    }
    EXPECT_EQ(node, nullptr);

    // A second save replaces the values in place and adds no children.
    written.dword = 20;
    Save({"element", nullptr, nullptr, nullptr, &element}, written);
    EXPECT_EQ(ValueOf(element, L"Dword"), L"20");
    int children = 0;
    for (coTree* child = element.GetFirstChild(); child; child = child->GetNextSibling())
        ++children;
    EXPECT_EQ(children, 8);
}

TEST_F(ParameterStore, RegistryLayout) {
    AllKinds written = Written();
    Save({"registry", nullptr, kSubkey, HKEY_CURRENT_USER, nullptr}, written);
    const std::wstring text = L"two words \u00E9";
    std::vector<uint8_t> textBytes((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(textBytes.data(), text.c_str(), textBytes.size());
    const std::vector<std::pair<const wchar_t*, std::vector<uint8_t>>> expected = {
        {L"Integer", {0xF9, 0xFF, 0xFF, 0xFF}},
        {L"Unsigned", {0xFF, 0xFF, 0xFF, 0xFF}},
        {L"Dword", {50, 0, 0, 0}},
        {L"Single", BytesOf(0.125f)},
        {L"Dual", BytesOf(-1234.5)},
        {L"Text", textBytes},
        {L"Blob", {0x01, 0xAB, 0xFF}}};
    for (const auto& [name, bytes] : expected) {
        SCOPED_TRACE(testing::Message() << name);
        const StoredValue stored = QueryStored(kSubkey, name);
        ASSERT_EQ(stored.status, ERROR_SUCCESS);
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_NONE));
        EXPECT_EQ(stored.bytes, bytes);
    }
}

TEST_F(ParameterStore, IniLayout) {
    AllKinds written = Written();
    written.dual = 3.14159265358979;
    Save({"INI file", iniFile.c_str(), kSection, nullptr, nullptr}, written);
    // A new file, in the encoding of new files (UTF-16LE on Windows, UTF-8 on Linux). The
    // structure text is the bytes in hexadecimal and their checksum (their sum, low byte).
    EXPECT_EQ(winapi_test::ReadBytes(root() / "preset.ini"),
              winapi_test::NewIniFileBytes(L"[Preset]\r\n"
                                           L"Integer=-7\r\n"
                                           L"Unsigned=-1\r\n"
                                           L"Dword=50\r\n"
                                           L"Single=0.125\r\n"
                                           L"Dual=3.14159\r\n"
                                           L"Text=two words \u00E9\r\n"
                                           L"SIZE_LSS_Blob=3\r\n"
                                           L"DATA_LSS_Blob=01ABFFAB\r\n"));
}

TEST_F(ParameterStore, OnlyOnePlaceIsUsed) {
    AllKinds written = Written();
    // Element before registry before file.
    Save({"all three", iniFile.c_str(), kSubkey, HKEY_CURRENT_USER, &element}, written);
    EXPECT_EQ(ValueOf(element, L"Dword"), L"50");
    EXPECT_EQ(QueryStored(kSubkey, L"Dword").status, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(root() / "preset.ini"));

    Save({"registry and file", iniFile.c_str(), kSubkey, HKEY_CURRENT_USER, nullptr}, written);
    EXPECT_EQ(QueryStored(kSubkey, L"Dword").bytes, (std::vector<uint8_t>{50, 0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(root() / "preset.ini"));

    // Reading follows the same order: the element's 50 wins over the registry's 9.
    written.dword = 9;
    Save({"registry", nullptr, kSubkey, HKEY_CURRENT_USER, nullptr}, written);
    AllKinds read = Poisoned();
    Load({"all three", iniFile.c_str(), kSubkey, HKEY_CURRENT_USER, &element}, read);
    EXPECT_EQ(read.dword, 50);
    AllKinds again = Poisoned();
    Load({"registry and file", iniFile.c_str(), kSubkey, HKEY_CURRENT_USER, nullptr}, again);
    EXPECT_EQ(again.dword, 9);
}

TEST_F(ParameterStore, NoPlaceReadsAndWritesNothingAndSucceeds) {
    AllKinds written = Written();
    Save({"none", nullptr, kSection, nullptr, nullptr}, written, 1);
    AllKinds read = Poisoned();
    Load({"none", nullptr, kSection, nullptr, nullptr}, read);
    EXPECT_EQ(read.dword, 333);
    EXPECT_EQ(read.text, L"poison");
    EXPECT_EQ(read.blob.length, 99);
    EXPECT_TRUE(std::filesystem::is_empty(root()));
}

TEST_F(ParameterStore, MissingValues) {
    struct Expectation {
        const char* what;
        const wchar_t* text;    // what a missing STRING gives
        bool lssDataAllocated;  // whether a missing LSS count leaves a new buffer
    };
    // Each place is first given one unrelated value, so that the section or key exists.
    const uint32_t unrelated = 1;
    const wchar_t* const unrelatedName[] = {L"Unrelated"};
    for (const Place& place : AllPlaces()) {
        SCOPED_TRACE(place.what);
        SaveParameters(place.fileName, place.section, place.rootKey, place.element, unrelatedName,
                       L"DWORD", &unrelated);
        AllKinds read = Poisoned();
        read.dual = 1.23456789;
        Load(place, read);
        EXPECT_EQ(read.integer, 111);
        EXPECT_EQ(read.unsignedInteger, 222u);
        EXPECT_EQ(read.dword, 333);
        EXPECT_EQ(read.single, 4.5f);
        const bool ini = place.fileName != nullptr;
        const bool registry = place.rootKey != nullptr;
        // The INI file's default goes through the six-digit text.
        EXPECT_EQ(read.dual, ini ? 1.23457 : 1.23456789);
        EXPECT_EQ(read.text, ini ? L"" : L"poison");
        if (registry) {
            EXPECT_EQ(read.blob.length, 99);
            EXPECT_EQ(read.blob.data, nullptr);
        } else {
            EXPECT_EQ(read.blob.length, 0);
            EXPECT_EQ(read.blob.data != nullptr, ini);
        }
    }
}

TEST_F(ParameterStore, ARegistryKeyThatDoesNotOpenLeavesEveryVariable) {
    AllKinds read = Poisoned();
    Load({"registry", nullptr, L"Software\\Nothing Here", HKEY_CURRENT_USER, nullptr}, read);
    EXPECT_EQ(read.integer, 111);
    EXPECT_EQ(read.dword, 333);
    EXPECT_EQ(read.dual, 5.5);
    EXPECT_EQ(read.text, L"poison");
    EXPECT_EQ(read.blob.length, 99);
}

TEST_F(ParameterStore, RegistryValuesOfTheWrongSizeAreLeftAlone) {
    struct Row {
        const wchar_t* types;
        std::vector<uint8_t> stored;
    };
    const Row rows[] = {
        {L"DWORD", {1, 2}},        {L"DWORD", {1, 2, 3, 4, 5, 6, 7, 8}},     {L"FLOAT", {1, 2, 3}},
        {L"DOUBLE", {1, 2, 3, 4}}, {L"DOUBLE", std::vector<uint8_t>(16, 1)}, {L"STRING", {}},
        {L"STRING", {'a', 0, 0}},
    };
    const wchar_t* const names[] = {L"Value"};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.types << " of " << row.stored.size() << " bytes");
        SetStored(kSubkey, L"Value", row.stored);
        uint8_t variable[sizeof(std::wstring)];
        std::memset(variable, 0xCD, sizeof variable);
        std::wstring text = L"poison";
        void* pointer = std::wstring(row.types) == L"STRING" ? static_cast<void*>(&text)
                                                             : static_cast<void*>(variable);
        LoadParameters(nullptr, kSubkey, HKEY_CURRENT_USER, nullptr, names, row.types, pointer);
        EXPECT_EQ(text, L"poison");
        EXPECT_EQ(std::vector<uint8_t>(variable, variable + sizeof variable),
                  std::vector<uint8_t>(sizeof variable, 0xCD));
    }
}

TEST_F(ParameterStore, SaveFailures) {
    AllKinds written = Written();
    // A subkey that cannot be created: the root is no key at all.
    Save({"bad root", nullptr, kSubkey, reinterpret_cast<HKEY>(uintptr_t{0x1234}), nullptr},
         written, 0);
    // Nor under a root opened for reading only.
    HKEY readOnlyRoot = nullptr;
    SetStored(ScopedMachineRoot::TestsKey().c_str(), L"Marker", {1});
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, ScopedMachineRoot::TestsKey().c_str(), 0, KEY_READ,
                            &readOnlyRoot),
              ERROR_SUCCESS);
    if (winapi_test::ReadOnlyKeysRefuseSubkeys(readOnlyRoot)) {
        Save({"read-only root", nullptr, L"Preset", readOnlyRoot, nullptr}, written, 0);
        EXPECT_EQ(QueryStored(kSubkey, L"Dword").status, ERROR_FILE_NOT_FOUND);
    } else {
        RecordProperty("read-only root", winapi_test::kReadOnlyIgnored);
    }
    RegCloseKey(readOnlyRoot);

    // INI writes that fail: a missing folder, a read-only file. Neither changes anything.
    const std::wstring missingFolder = PlatformPath("no such folder/preset.ini");
    Save({"missing folder", missingFolder.c_str(), kSection, nullptr, nullptr}, written, 0);
    EXPECT_FALSE(std::filesystem::exists(root() / "no such folder"));

    const auto readOnly = root() / "read-only.ini";
    { std::ofstream(readOnly, std::ios::binary) << "[Preset]\r\nDword=7\r\n"; }
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    if (!winapi_test::ReadOnlyFilesRefuseWrites(readOnly)) {
        GTEST_SKIP() << winapi_test::kReadOnlyIgnored;
    }
    // A file without any write permission is read-only, as the platform's read-only attribute.
    Save({"read-only file", readOnly.wstring().c_str(), kSection, nullptr, nullptr}, written, 0);
    EXPECT_EQ(winapi_test::ReadBytes(readOnly), "[Preset]\r\nDword=7\r\n");
}

// ---- The token walk, seen through the element, where every consumed name shows ----

struct WalkRow {
    const char* what;
    const wchar_t* types;
    // For each of three names a, b, c with variables x, y, z: the value each variable holds after
    // reading children a=1, b=2, c=3 into variables that start at 0 (-1 means untouched).
    int32_t x, y, z;
};

void PrintTo(const WalkRow& row, std::ostream* out) {
    *out << row.what;
}

class TokenWalk : public testing::TestWithParam<WalkRow> {};

TEST_P(TokenWalk, ConsumesOneNameAndOnePointerPerToken) {
    const WalkRow& row = GetParam();
    const wchar_t* const names[] = {L"a", L"b", L"c"};
    enXml stored;
    stored.SetChildInt(L"a", 1);
    stored.SetChildInt(L"b", 2);
    stored.SetChildInt(L"c", 3);
    int32_t x = -1, y = -1, z = -1;
    LoadParameters(nullptr, nullptr, nullptr, &stored, names, row.types, &x, &y, &z);
    EXPECT_EQ(x, row.x);
    EXPECT_EQ(y, row.y);
    EXPECT_EQ(z, row.z);

    // Writing walks the same way: exactly the children that reading found get written.
    enXml written;
    x = 10, y = 20, z = 30;
    EXPECT_EQ(SaveParameters(nullptr, nullptr, nullptr, &written, names, row.types, &x, &y, &z), 1);
    EXPECT_EQ(ValueOf(written, L"a"), row.x < 0 ? L"<missing>" : L"10");
    EXPECT_EQ(ValueOf(written, L"b"), row.y < 0 ? L"<missing>" : L"20");
    EXPECT_EQ(ValueOf(written, L"c"), row.z < 0 ? L"<missing>" : L"30");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TokenWalk,
    testing::Values(WalkRow{"three", L"DWORD DWORD DWORD", 1, 2, 3},
                    WalkRow{"letter case", L"dword Int uInT", 1, 2, 3},
                    WalkRow{"two spaces make an empty token", L"DWORD  DWORD", 1, -1, 3},
                    WalkRow{"a leading space makes an empty token", L" DWORD", -1, 2, -1},
                    WalkRow{"a trailing space adds none", L"DWORD ", 1, -1, -1},
                    WalkRow{"an unknown token", L"WORD DWORD", -1, 2, -1},
                    WalkRow{"a tab does not separate", L"DWORD\tDWORD INT", -1, 2, -1},
                    WalkRow{"a prefix is no kind", L"DWORDS DWOR INT", -1, -1, 3},
                    WalkRow{"nothing", L"", -1, -1, -1}, WalkRow{"one space", L" ", -1, -1, -1}),
    [](const testing::TestParamInfo<WalkRow>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// ---- "LSS" counts and data ----

TEST_F(ParameterStore, LssFromAnElement) {
    struct Row {
        const char* what;
        const wchar_t* size;  // null: no SIZE_LSS_ child
        const wchar_t* data;  // null: no DATA_LSS_ child
        int32_t length;
        bool allocated;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {"count and data", L"3", L"01ABFF", 3, true, {0x01, 0xAB, 0xFF}},
        {"no count", nullptr, L"01ABFF", 0, false, {}},
        {"count without data", L"2", nullptr, 2, true, {0, 0}},
        {"data shorter than the count", L"3", L"7F", 3, true, {0x7F, 0, 0}},
        {"data longer than the count", L"1", L"7F7F7F", 1, true, {0x7F}},
        {"zero", L"0", L"", 0, true, {}},
        {"negative count", L"-5", L"01", 0, true, {}},
        {"count above 16 MiB", L"16777217", L"01", 0, true, {}},
        {"count of letters", L"abc", L"01", 0, true, {}},
    };
    const wchar_t* const names[] = {L"Blob"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        enXml stored;
        if (row.size) stored.SetChildString(L"SIZE_LSS_Blob", row.size);
        if (row.data) stored.SetChildString(L"DATA_LSS_Blob", row.data);
        LssBlob blob{77, nullptr};
        LoadParameters(nullptr, nullptr, nullptr, &stored, names, L"LSS", &blob);
        std::unique_ptr<uint8_t[]> owned(blob.data);
        EXPECT_EQ(blob.length, row.length);
        EXPECT_EQ(blob.data != nullptr, row.allocated);
        if (blob.data != nullptr) {
            EXPECT_EQ(std::vector<uint8_t>(blob.data, blob.data + blob.length), row.bytes);
        }
    }
}

TEST_F(ParameterStore, LssCountsFromTheIniFileAndTheRegistry) {
    const wchar_t* const names[] = {L"Blob"};
    for (const char* size : {"-1", "16777217", "99999999999"}) {
        SCOPED_TRACE(size);
        const auto file = root() / "counts.ini";
        std::ofstream(file, std::ios::binary)
            << "[Preset]\r\nSIZE_LSS_Blob=" << size << "\r\nDATA_LSS_Blob=0101\r\n";
        LssBlob blob{77, nullptr};
        LoadParameters(file.wstring().c_str(), kSection, nullptr, nullptr, names, L"LSS", &blob);
        std::unique_ptr<uint8_t[]> owned(blob.data);
        EXPECT_EQ(blob.length, 0);
        EXPECT_NE(blob.data, nullptr);
    }

    // The registry keeps the bytes themselves; a value above 16 MiB reads as missing.
    SetStored(kSubkey, L"Blob", std::vector<uint8_t>(vibrato::kMaxLssLength + 1, 0x5A));
    LssBlob blob{77, nullptr};
    LoadParameters(nullptr, kSubkey, HKEY_CURRENT_USER, nullptr, names, L"LSS", &blob);
    std::unique_ptr<uint8_t[]> owned(blob.data);
    EXPECT_EQ(blob.length, 0);
    EXPECT_NE(blob.data, nullptr);

    SetStored(kSubkey, L"Blob", {});
    LssBlob empty{77, nullptr};
    LoadParameters(nullptr, kSubkey, HKEY_CURRENT_USER, nullptr, names, L"LSS", &empty);
    std::unique_ptr<uint8_t[]> ownedEmpty(empty.data);
    EXPECT_EQ(empty.length, 0);
    EXPECT_NE(empty.data, nullptr);
}

TEST_F(ParameterStore, LssWithACorruptIniStructureKeepsTheCount) {
    const wchar_t* const names[] = {L"Blob"};
    const auto file = root() / "corrupt.ini";
    // The checksum byte does not match the data.
    std::ofstream(file, std::ios::binary)
        << "[Preset]\r\nSIZE_LSS_Blob=2\r\nDATA_LSS_Blob=0102FF\r\n";
    LssBlob blob{77, nullptr};
    LoadParameters(file.wstring().c_str(), kSection, nullptr, nullptr, names, L"LSS", &blob);
    std::unique_ptr<uint8_t[]> owned(blob.data);
    EXPECT_EQ(blob.length, 2);
    ASSERT_NE(blob.data, nullptr);
    EXPECT_EQ(blob.data[0], 0);
    EXPECT_EQ(blob.data[1], 0);
}

TEST_F(ParameterStore, IniTextForms) {
    struct Row {
        const wchar_t* types;
        const char* stored;             // the value's text in the file
        std::vector<uint8_t> expected;  // the variable's bytes after reading
    };
    const Row rows[] = {
        {L"DWORD", "50", BytesOf(int32_t{50})}, {L"DWORD", "-1", BytesOf(int32_t{-1})},
        {L"INT", "0x10", BytesOf(int32_t{16})}, {L"FLOAT", "0.1", BytesOf(0.1f)},
        {L"FLOAT", "1e39", BytesOf(INFINITY)},  {L"DOUBLE", " 2.5e3 Hz", BytesOf(2500.0)},
        {L"DOUBLE", "text", BytesOf(0.0)},
    };
    const wchar_t* const names[] = {L"Value"};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.types << " '" << row.stored << "'");
        const auto file = root() / "forms.ini";
        std::ofstream(file, std::ios::binary) << "[Preset]\r\nValue=" << row.stored << "\r\n";
        uint8_t variable[8] = {};
        LoadParameters(file.wstring().c_str(), kSection, nullptr, nullptr, names, row.types,
                       variable);
        EXPECT_EQ(std::vector<uint8_t>(variable, variable + row.expected.size()), row.expected);
    }
}

TEST_F(ParameterStore, IniStringsAreWrittenWhole) {
    const wchar_t* const names[] = {L"Long"};
    std::wstring text(300, L'x');
    text += L" end";
    SaveParameters(iniFile.c_str(), kSection, nullptr, nullptr, names, L"STRING", &text);
    std::wstring read = L"poison";
    LoadParameters(iniFile.c_str(), kSection, nullptr, nullptr, names, L"STRING", &read);
    EXPECT_EQ(read, text);
}

TEST(TextToDouble, ReadsTheLeadingNumber) {
    struct Row {
        const wchar_t* text;
        double value;
    };
    const Row rows[] = {
        {L"750", 750.0}, {L"  -1.5e-3x", -1.5e-3}, {L"", 0.0},        {L"x1", 0.0},
        {L"1,5", 1.0},   {L".25", 0.25},           {L"\u00E91", 0.0}, {L"+4E+2", 400.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << row.text << "'");
        EXPECT_EQ(vibrato::TextToDouble(row.text), row.value);
    }
    const std::wstring longText = L"7" + std::wstring(200, L'0');
    EXPECT_EQ(vibrato::TextToDouble(longText.c_str()), 7e98);
}

}  // namespace
