// SPDX-License-Identifier: ISC
#include "host/StoredValues.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "abi/ParameterTable.h"
#include "host/Text.h"
#include "host/XmlPresetFile.h"

namespace host {

namespace {

using vibrato::ParameterRow;
// The rows a preset stores, in the order the plug-in reads them.
constexpr std::span<const ParameterRow> kParameters =
    std::span(vibrato::kParameterTable).first<vibrato::kStoredParameterCount>();

// How one stored value reads: its text (a registry value as its number), or nothing when the
// place does not hold it.
struct Stored {
    std::optional<std::string> text;
    std::string problem;  // set when the value cannot even be read as text (a registry size)
};

std::string ReadAs(size_t index, const ParameterView& read) {
    char text[64];
    if (index == 0) std::snprintf(text, sizeof text, "rate %g Hz", read.rateHz);
    if (index == 1) std::snprintf(text, sizeof text, "mix %g %% wet", read.wetPercent);
    if (index == 2) std::snprintf(text, sizeof text, "depth %d", read.depth);
    return text;
}

// Empty when `text` is a decimal number within the row's stored range, which the plug-in takes as
// it is; else what is wrong with it.
std::string Problem(const std::string& text, const ParameterRow& parameter) {
    size_t begin = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t") + 1;
    if (begin == std::string::npos) return "is empty, not a number";
    bool negative = false;
    if (text[begin] == '+' || text[begin] == '-') negative = text[begin++] == '-';
    if (begin == end) return "is not a number";
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return "is not a number";
    }
    const std::string digits = text.substr(begin, end - begin);
    const std::string range =
        std::to_string(parameter.storedMin) + " to " + std::to_string(parameter.storedMax);
    const size_t significant = digits.find_first_not_of('0');
    if (significant != std::string::npos && digits.size() - significant > 10) {
        return "lies outside " + range + " and does not even fit 32 bits";
    }
    const unsigned long long value = std::stoull(digits);
    if (value > 0xFFFFFFFFull) return "lies outside " + range + " and does not even fit 32 bits";
    if (negative && value != 0) return "is negative, outside " + range;
    if (value < parameter.storedMin || value > parameter.storedMax) {
        return "lies outside " + range;
    }
    return {};
}

std::vector<Stored> FromIni(const IniPreset& preset) {
    const std::wstring path = IniPath(preset.file), section = SectionName(preset);
    std::vector<Stored> values;
    for (const ParameterRow& parameter : kParameters) {
        constexpr wchar_t kMissing[] = L"\x1Fmissing";
        wchar_t text[1024] = {};
        GetPrivateProfileStringW(section.c_str(), parameter.storedName, kMissing, text, 1024,
                                 path.c_str());
        values.push_back({std::wcscmp(text, kMissing) == 0
                              ? std::nullopt
                              : std::optional<std::string>(Utf8FromWide(text)),
                          {}});
    }
    return values;
}

std::vector<Stored> FromXml(const XmlPreset& preset) {
    XmlPresetFile file(preset.file, XmlPresetFile::Use::Read);
    const enXml* element = file.Element(preset.element, false);
    std::vector<Stored> values;
    for (const ParameterRow& parameter : kParameters) {
        std::wstring text;
        const enXml* child = element->FindChild(parameter.storedName);
        const bool found = child != nullptr && child->GetAttribute(L"Value", text);
        values.push_back(
            {found ? std::optional<std::string>(Utf8FromWide(text)) : std::nullopt, {}});
    }
    return values;
}

std::vector<Stored> FromRegistry(const RegistryPreset& preset) {
    std::vector<Stored> values(std::size(kParameters));
    HKEY key = nullptr;
    if (RegOpenKeyExW(preset.root, preset.subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return values;
    }
    for (size_t i = 0; i < std::size(kParameters); ++i) {
        BYTE bytes[8] = {};
        DWORD size = sizeof bytes;
        const LSTATUS status =
            RegQueryValueExW(key, kParameters[i].storedName, nullptr, nullptr, bytes, &size);
        if (status == ERROR_FILE_NOT_FOUND) continue;
        if (status != ERROR_SUCCESS || size != 4) {
            values[i].problem = "is not a 32-bit number (it holds " +
                                (status == ERROR_SUCCESS ? std::to_string(size) : "more than 8") +
                                " bytes)";
            continue;
        }
        uint32_t value = 0;
        std::memcpy(&value, bytes, 4);
        values[i].text = std::to_string(value);
    }
    RegCloseKey(key);
    return values;
}

}  // namespace

std::vector<std::string> StoredValueProblems(const PresetSource& source,
                                             const ParameterView& read) {
    std::vector<Stored> values;
    if (const auto* ini = std::get_if<IniPreset>(&source)) values = FromIni(*ini);
    if (const auto* xml = std::get_if<XmlPreset>(&source)) values = FromXml(*xml);
    if (const auto* registry = std::get_if<RegistryPreset>(&source))
        values = FromRegistry(*registry);
    std::vector<std::string> problems;
    for (size_t i = 0; i < values.size(); ++i) {
        const ParameterRow& parameter = kParameters[i];
        std::string problem = values[i].problem;
        if (problem.empty() && values[i].text) problem = Problem(*values[i].text, parameter);
        if (problem.empty()) continue;
        const std::string shown = values[i].text ? "=" + *values[i].text : "";
        problems.push_back("the stored " + Utf8FromWide(parameter.storedName) + shown + " " +
                           problem + "; the plug-in reads it as " + ReadAs(i, read));
    }
    return problems;
}

}  // namespace host
