// SPDX-License-Identifier: ISC
// Reading the standard binary resource format (.res): a sequence of entries, each a header (data
// size, header size, type, name, language, ...) followed by its data, both padded to 4 bytes,
// after one empty entry that marks the 32-bit format. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "winapi/types.h"

namespace winapi {

// A resource type or name: an ordinal, or a string held in upper case, because the platform
// compares names without regard to case.
struct ResourceId {
    bool isOrdinal = true;
    WORD ordinal = 0;
    std::wstring name;

    bool operator==(const ResourceId&) const = default;
};

// The id that a caller's argument means: MAKEINTRESOURCEW(n) and "#n" are ordinal n, anything
// else a name.
ResourceId ResourceIdFromArgument(LPCWSTR argument);

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    const BYTE* data = nullptr;  // points into the bytes that were parsed
    DWORD size = 0;
};

// The entries of `bytes`, pointing into them, or nothing when the bytes are not a well-formed
// resource file: every header and every data block must lie inside the bytes, and every string
// must end inside its header. The empty marker entry is not among the results.
std::optional<std::vector<ResourceEntry>> ParseResourceFile(const BYTE* bytes, size_t size);

}  // namespace winapi
