// SPDX-License-Identifier: ISC
#include "resource_file.h"

#include <cstring>
#include <cwctype>

namespace winapi {

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr size_t kFixedTail = 16;  // data version, memory flags, language, version, characteristics

WORD ReadWord(const BYTE* p) {
    WORD value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

DWORD ReadDword(const BYTE* p) {
    DWORD value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

size_t AlignUp4(size_t n) {
    return (n + 3) & ~size_t{3};
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
}

// One type or name field at `offset` within a header of `headerSize` bytes; advances `offset`.
std::optional<ResourceId> ReadId(const BYTE* header, size_t headerSize, size_t& offset) {
    if (offset + 2 > headerSize) return std::nullopt;
    if (ReadWord(header + offset) == kOrdinalMark) {
        if (offset + 4 > headerSize) return std::nullopt;
        ResourceId id;
        id.ordinal = ReadWord(header + offset + 2);
        offset += 4;
        return id;
    }
    // A UTF-16LE string up to its terminator; pairs of surrogates become one character.
    std::wstring text;
    while (true) {
        if (offset + 2 > headerSize) return std::nullopt;
        const WORD unit = ReadWord(header + offset);
        offset += 2;
        if (unit == 0) break;
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && offset + 2 <= headerSize) {
            const WORD low = ReadWord(header + offset);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (low - 0xDC00);
                offset += 2;
            }
        }
        text += static_cast<wchar_t>(c);
    }
    ResourceId id;
    id.isOrdinal = false;
    id.name = Upper(std::move(text));
    return id;
}

}  // namespace

ResourceId ResourceIdFromArgument(LPCWSTR argument) {
    ResourceId id;
    const auto raw = reinterpret_cast<ULONG_PTR>(argument);
    if ((raw >> 16) == 0) {
        id.ordinal = static_cast<WORD>(raw);
        return id;
    }
    if (argument[0] == L'#') {
        // "#123" is ordinal 123; the platform reads the digits and ignores the rest.
        unsigned value = 0;
        for (const wchar_t* p = argument + 1; *p >= L'0' && *p <= L'9'; ++p)
            value = (value * 10 + static_cast<unsigned>(*p - L'0')) & 0xFFFF;
        id.ordinal = static_cast<WORD>(value);
        return id;
    }
    id.isOrdinal = false;
    id.name = Upper(argument);
    return id;
}

std::optional<std::vector<ResourceEntry>> ParseResourceFile(const BYTE* bytes, size_t size) {
    std::vector<ResourceEntry> entries;
    bool first = true;
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 8) return std::nullopt;
        const DWORD dataSize = ReadDword(bytes + pos);
        const DWORD headerSize = ReadDword(bytes + pos + 4);
        if (headerSize < 8 + 4 + 4 + kFixedTail || headerSize > size - pos) return std::nullopt;
        const BYTE* header = bytes + pos;
        size_t offset = 8;
        auto type = ReadId(header, headerSize, offset);
        if (!type) return std::nullopt;
        auto name = ReadId(header, headerSize, offset);
        if (!name) return std::nullopt;
        offset = AlignUp4(offset);
        if (offset + kFixedTail > headerSize) return std::nullopt;
        const WORD language = ReadWord(header + offset + 6);

        const size_t dataStart = pos + headerSize;
        if (dataSize > size - dataStart) return std::nullopt;
        const bool empty = dataSize == 0 && type->isOrdinal && type->ordinal == 0 &&
                           name->isOrdinal && name->ordinal == 0;
        if (first) {
            // The empty entry that opens a 32-bit resource file; anything else is not one.
            if (!empty || headerSize != 32) return std::nullopt;
            first = false;
        } else if (!empty) {
            entries.push_back(
                {std::move(*type), std::move(*name), language, bytes + dataStart, dataSize});
        }
        const size_t end = dataStart + dataSize;
        // The last entry's padding may be missing.
        pos = end == size ? size : AlignUp4(end);
        if (pos > size) return std::nullopt;
    }
    if (first) return std::nullopt;
    return entries;
}

}  // namespace winapi
