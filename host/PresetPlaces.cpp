// SPDX-License-Identifier: ISC
#include "host/PresetPlaces.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "abi/ParameterUnits.h"
#include "host/Errors.h"
#include "host/ReplacedFile.h"
#include "host/Text.h"
#include "host/XmlPresetFile.h"
#include "params/ElementTree.h"

namespace host {

namespace {
struct RootName {
    const char* longName;
    const char* shortName;
    HKEY key;
};
const RootName kRoots[] = {
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_USERS", "HKU", HKEY_USERS},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool EndsWithXml(const std::string& path) {
    return path.size() >= 4 &&
           EqualsIgnoringCase(std::string_view(path).substr(path.size() - 4), ".xml");
}

}  // namespace

// The INI file as the profile functions want it: a full path, since a bare name would mean a
// file in the Windows folder.
std::wstring IniPath(const std::string& file) {
    return WideFromUserText(std::filesystem::absolute(file).string(), "the file name " + file);
}

std::wstring SectionName(const IniPreset& preset) {
    const std::wstring section =
        WideFromUserText(preset.section, "the section name " + preset.section);
    // The profile functions trim the names they read from the file, so a name with blanks at
    // its ends would be written and then never found again.
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    if (section.empty() || blank(section.front()) || blank(section.back())) {
        throw HostError("the section name [" + preset.section + "] of " + preset.file +
                        " is empty or has blanks at its ends, which an INI file does not keep; "
                        "name it without them");
    }
    return section;
}

namespace {

// How much of a file is looked at to tell an INI file from anything else.
constexpr size_t kSniffBytes = 65536;

// Throws HostError unless the existing file `shown` (at `path`) is text that the profile
// functions read: UTF-16LE with its byte-order mark, or UTF-8 without NUL bytes. Anything else (an
// audio file, say) would be read as garbage and have INI text added to it.
void RequireIniText(const std::string& path, const std::string& shown) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw HostError(WithErrno("cannot read " + shown, errno));
    std::string bytes(kSniffBytes, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool whole = std::feof(file) != 0;
    std::fclose(file);
    if (bytes.starts_with("\xFF\xFE")) return;
    if (const size_t nul = bytes.find('\0'); nul != std::string::npos) {
        throw HostError(shown + " is not an INI file: it holds binary data (a NUL byte at byte " +
                        std::to_string(nul) + "); name an INI file");
    }
    // A piece cut from a longer file may end inside a character.
    size_t end = bytes.size();
    if (!whole) {
        while (end > 0 && end > bytes.size() - 4 &&
               (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) {
            --end;
        }
        if (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0xC0) --end;
    }
    if (!IsUtf8(std::string_view(bytes).substr(0, end))) {
        throw HostError(shown +
                        " is not an INI file: it is neither UTF-8 nor UTF-16 text; name an INI "
                        "file, or convert it to UTF-8");
    }
}

void CheckIniSection(const IniPreset& preset) {
    struct stat status {};
    if (stat(preset.file.c_str(), &status) != 0) {
        throw HostError(WithErrno("cannot read " + preset.file, errno));
    }
    if (S_ISDIR(status.st_mode)) {
        throw HostError("cannot read " + preset.file + ": it is a folder; name an INI file in it");
    }
    // The profile functions read the whole file; a FIFO or device would never end.
    if (!S_ISREG(status.st_mode)) {
        throw HostError("cannot read " + preset.file + ": it is " + SpecialKindName(status) +
                        ", not a regular file; name an INI file");
    }
    RequireIniText(preset.file, preset.file);
    // The section names, each ended by a null, the list by a second one; a full buffer comes
    // back as its size less 2. A name takes at least a byte of the file per character and its
    // brackets more than its null, so a buffer of the file's size holds them all: the file is
    // read once, however many sections it has.
    const std::wstring path = IniPath(preset.file);
    const std::wstring wanted = SectionName(preset);
    std::vector<wchar_t> names(std::max<size_t>(4096, static_cast<size_t>(status.st_size) + 2));
    DWORD length = 0;
    while ((length = GetPrivateProfileStringW(nullptr, nullptr, L"", names.data(),
                                              static_cast<DWORD>(names.size()), path.c_str())) ==
           names.size() - 2) {
        names.resize(names.size() * 2);
    }
    for (const wchar_t* name = names.data(); *name != L'\0'; name += std::wcslen(name) + 1) {
        if (enXml::NamesMatch(name, wanted.c_str())) return;
    }
    throw HostError(preset.file + " has no section [" + preset.section +
                    "]; check the name, or save a preset there first");
}

void CheckRegistryKey(const RegistryPreset& preset) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(preset.root, preset.subkey.c_str(), 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) {
        RegCloseKey(key);
        return;
    }
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
        throw HostError("the registry has no key " + preset.key +
                        "; check the name, or save a preset there first");
    }
    throw HostError("cannot read the registry key " + preset.key + ": " + WindowsErrorText(status));
}

// Stores the record at an INI section, by the host's rule for replaced files: links followed,
// special and read-only files refused. The plug-in writes its keys one at a time, so it writes
// them into a copy of the file staged beside it, and the copy replaces the file in one rename:
// a reader, or a run that is killed, sees all of the old preset or all of the new one. The
// folder stays locked throughout, so that concurrent saves take turns rather than mix.
void SaveToIni(const PluginLibrary& library, const EffectSettings& record,
               const IniPreset& preset) {
    const std::wstring section = SectionName(preset);
    IniPath(preset.file);  // a name the plug-in could not be given is refused before anything
    const std::unique_ptr<files::FolderLock> lock =
        LockFolder(ResolveTarget(preset.file).folder, preset.file);
    // Another writer may have replaced the file while this one waited for the lock.
    const ResolvedTarget resolved = ResolveTarget(preset.file);
    RequireReplaceable(resolved, preset.file);
    if (resolved.kind == TargetKind::Regular) RequireIniText(resolved.path, preset.file);
    std::optional<files::ReplacementFile> staged;
    try {
        staged.emplace(resolved, lock.get(), files::ReplacementFile::Shape::StagedInFolder, true);
    } catch (const std::system_error& error) {
        throw HostError(CannotWrite(preset.file, error));
    }
    const std::wstring path = IniPath(staged->path());
    const auto savePreset = library.Require(library.api().savePreset, "SavePreset");
    SetLastError(ERROR_SUCCESS);
    if (!savePreset(path.c_str(), section.c_str(), nullptr, &record)) {
        const DWORD error = GetLastError();
        throw HostError("cannot write the preset to " + preset.file + " [" + preset.section +
                        "]: " +
                        (error != ERROR_SUCCESS ? WindowsErrorText(error)
                                                : std::string("the plug-in gave no reason")));
    }
    try {
        staged->Commit();
    } catch (const std::system_error& error) {
        throw HostError(CannotWrite(preset.file, error));
    }
}

// A small tree of the given values, as the plug-in stores them: hundredths of a hertz, the wet
// share in percent, the depth control.
std::unique_ptr<enXml> ValuesTree(const ValuesPreset& values) {
    auto tree = std::make_unique<enXml>(L"Preset");
    if (values.rateHz) {
        tree->SetChildInt(vibrato::kRate.storedName,
                          static_cast<int32_t>(vibrato::StoredFrequencyFromHz(*values.rateHz)));
    }
    if (values.mixPercent) tree->SetChildInt(vibrato::kMix.storedName, *values.mixPercent);
    if (values.depth) tree->SetChildInt(vibrato::kDepth.storedName, *values.depth);
    return tree;
}

OwnedRecord FromTree(const PluginLibrary& library, enXml* tree) {
    EffectSettings* created = nullptr;
    library.Require(library.api().initializeXml, "InitializeXml")(tree, &created);
    return AdoptRecord(library, created);
}

OwnedRecord FromFileOrKey(const PluginLibrary& library, const wchar_t* file, const wchar_t* section,
                          HKEY root) {
    EffectSettings* created = nullptr;
    library.api().initialize(file, section, root, &created);
    return AdoptRecord(library, created);
}
}  // namespace

RegistryPreset ParseRegistryKey(const std::string& key) {
    const size_t cut = key.find_first_of("\\/");
    const std::string rootName = key.substr(0, cut);
    std::string subkey = cut == std::string::npos ? "" : key.substr(cut + 1);
    std::replace(subkey.begin(), subkey.end(), '/', '\\');
    for (const RootName& root : kRoots) {
        if (!EqualsIgnoringCase(rootName, root.longName) &&
            !EqualsIgnoringCase(rootName, root.shortName)) {
            continue;
        }
        if (subkey.ends_with('\\')) subkey.pop_back();
        if (subkey.empty()) {
            throw HostError("the registry key " + key + " names no subkey; add one, e.g. " +
                            rootName + "\\Software\\Vibrato");
        }
        if (subkey.starts_with('\\') || subkey.find("\\\\") != std::string::npos) {
            throw HostError("the registry key " + key +
                            " has an empty part (two backslashes in a row); remove it");
        }
        return {key, root.key, WideFromUserText(subkey, "the registry key " + key)};
    }
    throw HostError("the registry key " + key +
                    " does not start with HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKCU or HKLM");
}

PresetSource ParseLocation(const std::string& location) {
    const std::string rootName = location.substr(0, location.find_first_of("\\/"));
    for (const RootName& root : kRoots) {
        if (EqualsIgnoringCase(rootName, root.longName) ||
            EqualsIgnoringCase(rootName, root.shortName)) {
            return ParseRegistryKey(location);
        }
    }
    const size_t hash = location.rfind('#');
    const std::string file = location.substr(0, hash);
    const std::string part = hash == std::string::npos ? "" : location.substr(hash + 1);
    // "c.ini##Slow" would name a file "c.ini#": far more likely one '#' too many.
    if (file.ends_with('#')) {
        throw HostError(
            "the file name " + file + " ends in '#', which goes before the " +
            (EndsWithXml(file.substr(0, file.find_last_not_of('#') + 1)) ? "element" : "section") +
            "; write it with one '#'");
    }
    if (EndsWithXml(file)) return XmlPreset{file, part};
    if (part.empty()) {
        throw HostError("an INI preset needs its section: " + file + "#SECTION");
    }
    return IniPreset{file, part};
}

std::string DescribeSource(const PresetSource& source) {
    struct Describer {
        std::string operator()(std::monostate) const { return "defaults"; }
        std::string operator()(const IniPreset& p) const { return p.file + " [" + p.section + "]"; }
        std::string operator()(const RegistryPreset& p) const { return p.key; }
        std::string operator()(const XmlPreset& p) const {
            return p.element.empty() ? p.file : p.file + " <" + p.element + ">";
        }
        std::string operator()(const ValuesPreset&) const { return "command line"; }
    };
    return std::visit(Describer{}, source);
}

OwnedRecord LoadRecord(const PluginLibrary& library, const PresetSource& source) {
    struct Loader {
        const PluginLibrary& library;
        OwnedRecord operator()(std::monostate) const {
            return FromFileOrKey(library, nullptr, nullptr, nullptr);
        }
        OwnedRecord operator()(const IniPreset& preset) const {
            CheckIniSection(preset);
            return FromFileOrKey(library, IniPath(preset.file).c_str(), SectionName(preset).c_str(),
                                 nullptr);
        }
        OwnedRecord operator()(const RegistryPreset& preset) const {
            CheckRegistryKey(preset);
            return FromFileOrKey(library, nullptr, preset.subkey.c_str(), preset.root);
        }
        OwnedRecord operator()(const XmlPreset& preset) const {
            XmlPresetFile file(preset.file, XmlPresetFile::Use::Read);
            return FromTree(library, file.Element(preset.element, false));
        }
        OwnedRecord operator()(const ValuesPreset& values) const {
            return FromTree(library, ValuesTree(values).get());
        }
    };
    return std::visit(Loader{library}, source);
}

void SaveRecord(const PluginLibrary& library, const EffectSettings& record,
                const PresetSource& target) {
    if (const auto* ini = std::get_if<IniPreset>(&target)) {
        SaveToIni(library, record, *ini);
    } else if (const auto* registry = std::get_if<RegistryPreset>(&target)) {
        const auto savePreset = library.Require(library.api().savePreset, "SavePreset");
        if (!savePreset(nullptr, registry->subkey.c_str(), registry->root, &record)) {
            // The plug-in reports only that it failed; opening the key again tells why.
            HKEY key = nullptr;
            const LSTATUS status = RegCreateKeyExW(registry->root, registry->subkey.c_str(), 0,
                                                   nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
            if (status == ERROR_SUCCESS) RegCloseKey(key);
            throw HostError("cannot write the registry key " + registry->key + ": " +
                            (status != ERROR_SUCCESS
                                 ? WindowsErrorText(status)
                                 : "the store " + RegistryStoreFile() + " refused a value"));
        }
    } else if (const auto* xml = std::get_if<XmlPreset>(&target)) {
        XmlPresetFile file(xml->file, XmlPresetFile::Use::Update);
        library.Require(library.api().savePresetXml, "SavePresetXml")(
            file.Element(xml->element, true), &record);
        file.Save();
    } else {
        throw HostError("a preset is saved to an INI section, a registry key or an XML file");
    }
}

}  // namespace host
