// SPDX-License-Identifier: ISC
#include "params/ParameterStore.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace vibrato {

namespace {

enum class Kind { kNone, kInteger, kFloat, kDouble, kString, kLss };

Kind KindOf(const wchar_t* token) {
    static constexpr struct {
        const wchar_t* token;
        Kind kind;
    } kKinds[] = {{L"UINT", Kind::kInteger}, {L"DWORD", Kind::kInteger}, {L"INT", Kind::kInteger},
                  {L"FLOAT", Kind::kFloat},  {L"DOUBLE", Kind::kDouble}, {L"STRING", Kind::kString},
                  {L"LSS", Kind::kLss}};
    for (const auto& entry : kKinds)
        if (enXml::NamesMatch(token, entry.token)) return entry.kind;
    return Kind::kNone;
}

// The capacity of the working copy of the type list and of a text read from an INI file, each
// with its terminator.
constexpr size_t kTextCapacity = 1024;

// Hands each token's kind, name and variable to `visit`, consuming one name and one pointer of
// `args` per token, empty and unknown tokens included.
template <class Visit>
void WalkTokens(const wchar_t* typeList, const wchar_t* const* names, va_list args, Visit visit) {
    wchar_t list[kTextCapacity] = {};
    if (typeList != nullptr) std::wcsncpy(list, typeList, kTextCapacity - 1);
    size_t index = 0;
    for (wchar_t* position = list; *position != L'\0';) {
        wchar_t* space = std::wcschr(position, L' ');
        if (space != nullptr) *space = L'\0';
        void* variable = va_arg(args, void*);
        const wchar_t* name = names[index++];
        visit(KindOf(position), name, variable);
        if (space == nullptr) break;
        position = space + 1;
    }
}

std::wstring SizeKey(const wchar_t* name) {
    return std::wstring(L"SIZE_LSS_") + name;
}
std::wstring DataKey(const wchar_t* name) {
    return std::wstring(L"DATA_LSS_") + name;
}

// What an "LSS" value holds when its stored count is missing or out of range: nothing, in a new
// buffer of no bytes.
void SetEmptyLss(LssBlob& blob) {
    blob.length = 0;
    blob.data = new uint8_t[0];
}

bool IsAcceptedLssLength(int64_t length) {
    return length >= 0 && length <= kMaxLssLength;
}

// The number of bytes at an "LSS" value's data; a negative count writes none.
int32_t LssByteCount(const LssBlob& blob) {
    return blob.length > 0 ? blob.length : 0;
}

std::wstring DecimalText(int32_t value) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", static_cast<int>(value));
    return text;
}

// ---- Element tree ----

void ReadFromElement(const enXml& element, Kind kind, const wchar_t* name, void* variable) {
    switch (kind) {
        case Kind::kInteger:
            element.GetChildInt(name, *static_cast<int32_t*>(variable));
            break;
        case Kind::kFloat:
            element.GetChildFloat(name, *static_cast<float*>(variable));
            break;
        case Kind::kDouble:
            element.GetChildDouble(name, *static_cast<double*>(variable));
            break;
        case Kind::kString:
            element.GetChildString(name, *static_cast<std::wstring*>(variable));
            break;
        case Kind::kLss: {
            auto& blob = *static_cast<LssBlob*>(variable);
            int32_t length = 0;
            if (!element.GetChildInt(SizeKey(name).c_str(), length)) {
                blob.length = 0;
                blob.data = nullptr;
                break;
            }
            if (!IsAcceptedLssLength(length)) {
                SetEmptyLss(blob);
                break;
            }
            blob.length = length;
            blob.data = new uint8_t[length]();
            element.GetChildBinary(DataKey(name).c_str(), blob.data, length);
            break;
        }
        case Kind::kNone:
            break;
    }
}

void WriteToElement(enXml& element, Kind kind, const wchar_t* name, const void* variable) {
    switch (kind) {
        case Kind::kInteger:
            element.SetChildInt(name, *static_cast<const int32_t*>(variable));
            break;
        case Kind::kFloat:
            element.SetChildFloat(name, *static_cast<const float*>(variable));
            break;
        case Kind::kDouble:
            element.SetChildDouble(name, *static_cast<const double*>(variable));
            break;
        case Kind::kString:
            element.SetChildString(name, *static_cast<const std::wstring*>(variable));
            break;
        case Kind::kLss: {
            const auto& blob = *static_cast<const LssBlob*>(variable);
            element.SetChildInt(SizeKey(name).c_str(), blob.length);
            element.SetChildBinary(DataKey(name).c_str(), blob.data, LssByteCount(blob));
            break;
        }
        case Kind::kNone:
            break;
    }
}

// ---- Registry ----

// Copies a value of exactly `size` bytes into `variable`; a missing value or one of another
// size leaves it alone.
void QueryFixedSize(HKEY key, const wchar_t* name, void* variable, DWORD size) {
    uint8_t bytes[8];
    DWORD stored = size;
    if (RegQueryValueExW(key, name, nullptr, nullptr, bytes, &stored) != ERROR_SUCCESS) return;
    if (stored == size) std::memcpy(variable, bytes, size);
}

// The byte count of a stored value, or false when it is missing.
bool QuerySize(HKEY key, const wchar_t* name, DWORD& size) {
    size = 0;
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

// Reads all `size` bytes of a value into `bytes`; false when it changed size meanwhile.
bool QueryExactly(HKEY key, const wchar_t* name, uint8_t* bytes, DWORD size) {
    DWORD stored = size;
    return RegQueryValueExW(key, name, nullptr, nullptr, bytes, &stored) == ERROR_SUCCESS &&
           stored == size;
}

void ReadFromRegistry(HKEY key, Kind kind, const wchar_t* name, void* variable) {
    switch (kind) {
        case Kind::kInteger:
        case Kind::kFloat:
            QueryFixedSize(key, name, variable, 4);
            break;
        case Kind::kDouble:
            QueryFixedSize(key, name, variable, 8);
            break;
        case Kind::kString: {
            DWORD size = 0;
            if (!QuerySize(key, name, size) || size == 0 || size % sizeof(wchar_t) != 0) break;
            std::vector<wchar_t> text(size / sizeof(wchar_t));
            if (!QueryExactly(key, name, reinterpret_cast<uint8_t*>(text.data()), size)) break;
            static_cast<std::wstring*>(variable)->assign(text.data(),
                                                         wcsnlen(text.data(), text.size()));
            break;
        }
        case Kind::kLss: {
            auto& blob = *static_cast<LssBlob*>(variable);
            DWORD size = 0;
            if (!QuerySize(key, name, size)) break;
            if (!IsAcceptedLssLength(size)) {
                SetEmptyLss(blob);
                break;
            }
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]());
            if (!QueryExactly(key, name, bytes.get(), size)) break;
            blob.length = static_cast<int32_t>(size);
            blob.data = bytes.release();
            break;
        }
        case Kind::kNone:
            break;
    }
}

bool SetValue(HKEY key, const wchar_t* name, const void* bytes, size_t size) {
    return RegSetValueExW(key, name, 0, REG_NONE, static_cast<const BYTE*>(bytes),
                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

// False when the value could not be stored (a full disk, a store that turned read-only).
bool WriteToRegistry(HKEY key, Kind kind, const wchar_t* name, const void* variable) {
    switch (kind) {
        case Kind::kInteger:
        case Kind::kFloat:
            return SetValue(key, name, variable, 4);
        case Kind::kDouble:
            return SetValue(key, name, variable, 8);
        case Kind::kString: {
            const auto& text = *static_cast<const std::wstring*>(variable);
            return SetValue(key, name, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        }
        case Kind::kLss: {
            const auto& blob = *static_cast<const LssBlob*>(variable);
            static constexpr uint8_t kNoBytes = 0;
            return SetValue(key, name, blob.data != nullptr ? blob.data : &kNoBytes,
                            LssByteCount(blob));
        }
        case Kind::kNone:
            break;
    }
    return true;
}

// ---- INI file ----

struct ProfileSection {
    const wchar_t* fileName;
    const wchar_t* section;
};

// The text of key `name`, or `fallback` when it is missing; at most kTextCapacity - 1 characters.
std::wstring ReadCappedProfileText(const ProfileSection& place, const wchar_t* name,
                                   const wchar_t* fallback) {
    wchar_t text[kTextCapacity] = {};
    GetPrivateProfileStringW(place.section, name, fallback, text, kTextCapacity, place.fileName);
    return text;
}

void ReadFromProfile(const ProfileSection& place, Kind kind, const wchar_t* name, void* variable) {
    switch (kind) {
        case Kind::kInteger: {
            auto& value = *static_cast<int32_t*>(variable);
            value = static_cast<int32_t>(
                GetPrivateProfileIntW(place.section, name, value, place.fileName));
            break;
        }
        case Kind::kFloat: {
            auto& value = *static_cast<float*>(variable);
            const std::wstring fallback = enXml::FormatG(value);
            value = enXml::RoundToFloat(
                TextToDouble(ReadCappedProfileText(place, name, fallback.c_str()).c_str()));
            break;
        }
        case Kind::kDouble: {
            auto& value = *static_cast<double*>(variable);
            const std::wstring fallback = enXml::FormatG(value);
            value = TextToDouble(ReadCappedProfileText(place, name, fallback.c_str()).c_str());
            break;
        }
        case Kind::kString:
            *static_cast<std::wstring*>(variable) = ReadCappedProfileText(place, name, L"");
            break;
        case Kind::kLss: {
            auto& blob = *static_cast<LssBlob*>(variable);
            const auto length = static_cast<int32_t>(
                GetPrivateProfileIntW(place.section, SizeKey(name).c_str(), 0, place.fileName));
            if (!IsAcceptedLssLength(length)) {
                SetEmptyLss(blob);
                break;
            }
            blob.length = length;
            blob.data = new uint8_t[length]();
            // A failed read (missing key, wrong size or checksum) may have written part of the
            // buffer before it failed; the data is then zero, as for a missing key.
            if (!GetPrivateProfileStructW(place.section, DataKey(name).c_str(), blob.data,
                                          static_cast<UINT>(length), place.fileName)) {
                std::fill_n(blob.data, length, uint8_t{0});
            }
            break;
        }
        case Kind::kNone:
            break;
    }
}

// False when the profile function could not write the file.
bool WriteToProfile(const ProfileSection& place, Kind kind, const wchar_t* name,
                    const void* variable) {
    auto writeText = [&](const wchar_t* key, const std::wstring& text) {
        return WritePrivateProfileStringW(place.section, key, text.c_str(), place.fileName) !=
               FALSE;
    };
    switch (kind) {
        case Kind::kInteger:
            return writeText(name, DecimalText(*static_cast<const int32_t*>(variable)));
        case Kind::kFloat:
            return writeText(name, enXml::FormatG(*static_cast<const float*>(variable)));
        case Kind::kDouble:
            return writeText(name, enXml::FormatG(*static_cast<const double*>(variable)));
        case Kind::kString:
            return writeText(name, *static_cast<const std::wstring*>(variable));
        case Kind::kLss: {
            const auto& blob = *static_cast<const LssBlob*>(variable);
            if (!writeText(SizeKey(name).c_str(), DecimalText(blob.length))) return false;
            // A null structure would delete the key rather than store no bytes.
            static uint8_t noBytes = 0;
            return WritePrivateProfileStructW(place.section, DataKey(name).c_str(),
                                              blob.data != nullptr ? blob.data : &noBytes,
                                              static_cast<UINT>(LssByteCount(blob)),
                                              place.fileName) != FALSE;
        }
        case Kind::kNone:
            return true;
    }
    return true;
}

// A registry key that is closed on every way out, an exception's included.
class OpenedKey {
  public:
    OpenedKey() = default;
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    ~OpenedKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// Ends the variable argument list when the call leaves, also by an exception.
struct ArgumentsEnd {
    va_list& args;
    ~ArgumentsEnd() { va_end(args); }
};

void Load(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* element,
          const wchar_t* const* names, const wchar_t* typeList, va_list args) {
    if (element != nullptr) {
        WalkTokens(typeList, names, args, [&](Kind kind, const wchar_t* name, void* variable) {
            ReadFromElement(*element, kind, name, variable);
        });
    } else if (rootKey != nullptr) {
        OpenedKey key;
        if (RegOpenKeyExW(rootKey, section, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return;
        WalkTokens(typeList, names, args, [&](Kind kind, const wchar_t* name, void* variable) {
            ReadFromRegistry(key.get(), kind, name, variable);
        });
    } else if (fileName != nullptr) {
        const ProfileSection place{fileName, section};
        WalkTokens(typeList, names, args, [&](Kind kind, const wchar_t* name, void* variable) {
            ReadFromProfile(place, kind, name, variable);
        });
    }
}

int Save(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* element,
         const wchar_t* const* names, const wchar_t* typeList, va_list args) {
    if (element != nullptr) {
        WalkTokens(typeList, names, args, [&](Kind kind, const wchar_t* name, void* variable) {
            WriteToElement(*element, kind, name, variable);
        });
        return 1;
    }
    if (rootKey != nullptr) {
        OpenedKey key;
        if (RegCreateKeyExW(rootKey, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, key.out(), nullptr) != ERROR_SUCCESS)
            return 0;
        // As for the INI file: every value is attempted, and one that the store refused (a full
        // disk) fails the save rather than being reported as saved.
        bool written = true;
        WalkTokens(typeList, names, args, [&](Kind kind, const wchar_t* name, void* variable) {
            if (!WriteToRegistry(key.get(), kind, name, variable)) written = false;
        });
        return written ? 1 : 0;
    }
    if (fileName != nullptr) {
        const ProfileSection place{fileName, section};
        // Every value is attempted; one that could not be written makes the save fail, so that
        // a read-only file or a missing folder is never reported as saved.
        bool written = true;
        WalkTokens(typeList, names, args, [&](Kind kind, const wchar_t* name, void* variable) {
            if (!WriteToProfile(place, kind, name, variable)) written = false;
        });
        return written ? 1 : 0;
    }
    return 1;
}

}  // namespace

void LoadParameters(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* element,
                    const wchar_t* const* names, const wchar_t* typeList, ...) {
    va_list args;
    va_start(args, typeList);
    const ArgumentsEnd end{args};
    Load(fileName, section, rootKey, element, names, typeList, args);
}

int SaveParameters(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* element,
                   const wchar_t* const* names, const wchar_t* typeList, ...) {
    va_list args;
    va_start(args, typeList);
    const ArgumentsEnd end{args};
    return Save(fileName, section, rootKey, element, names, typeList, args);
}

double TextToDouble(const wchar_t* text) {
    return enXml::TextToDouble(text);
}

}  // namespace vibrato
