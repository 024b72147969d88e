// SPDX-License-Identifier: ISC
// Where the host takes a preset from and stores it: an INI section, a registry key of the
// machine root, an element of an XML file, or values given on the command line.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <variant>

#include "host/PluginLibrary.h"

namespace host {

struct IniPreset {
    std::string file;
    std::string section;
};
struct RegistryPreset {
    std::string key;  // as the user wrote it
    HKEY root;
    std::wstring subkey;
};
struct XmlPreset {
    std::string file;
    std::string element;  // empty: the element that holds parameters, else the root
};
// Values from the command line; those not given take the plug-in's defaults for a tree.
struct ValuesPreset {
    std::optional<double> rateHz;
    std::optional<int32_t> mixPercent;
    std::optional<int32_t> depth;
};
using PresetSource =
    std::variant<std::monostate, IniPreset, RegistryPreset, XmlPreset, ValuesPreset>;

// "HKEY_CURRENT_USER\Software\..." or "HKCU\Software\..." (also HKLM, HKCR, HKU).
RegistryPreset ParseRegistryKey(const std::string& key);

// A place written as one argument: a registry key as above, "FILE.xml" or "FILE.xml#ELEMENT",
// or "FILE.ini#SECTION" (any other file name is an INI file and needs its section).
PresetSource ParseLocation(const std::string& location);

// The INI file's full path and the section's name as the plug-in is given them. Throws HostError
// for names that are not UTF-8, and for section names the file could not keep.
std::wstring IniPath(const std::string& file);
std::wstring SectionName(const IniPreset& preset);

// How the summary names it.
std::string DescribeSource(const PresetSource& source);

// A new record from the preset. With no source, Initialize's defaults. Throws HostError when the
// place holds no preset: a missing or unreadable INI file, a missing section, a registry key
// that does not open, an unreadable or malformed XML file, a missing element.
OwnedRecord LoadRecord(const PluginLibrary& library, const PresetSource& source);

// Stores the record's parameters at `target`, creating the file, section, key or element when
// it is missing. Throws HostError when that fails; nothing is changed then.
void SaveRecord(const PluginLibrary& library, const EffectSettings& record,
                const PresetSource& target);

}  // namespace host
