// SPDX-License-Identifier: ISC
// FindResourceW and friends over the module table. An HRSRC is the address of the entry in its
// module's list; LoadResource and SizeofResource check that it is one of the module's.
#include "winapi/resources.h"

#include <algorithm>

#include "module_table.h"
#include "winapi/lasterror.h"

namespace winapi {

namespace {

constexpr WORD kUserDefaultLanguage = MAKELANGID(LANG_ENGLISH, 0x01);

// `language` null: the platform's order of preference for an unspecified language.
HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, const WORD* language) {
    const ResourceId typeId = ResourceIdFromArgument(type);
    const ResourceId nameId = ResourceIdFromArgument(name);
    const ResourceEntry* chosen = nullptr;
    DWORD error = ERROR_SUCCESS;
    const bool known = WithModuleResources(module, [&](const std::vector<ResourceEntry>& entries) {
        std::vector<const ResourceEntry*> named;
        bool typeSeen = false;
        for (const auto& entry : entries) {
            if (!(entry.type == typeId)) continue;
            typeSeen = true;
            if (entry.name == nameId) named.push_back(&entry);
        }
        if (named.empty()) {
            error = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
            return;
        }
        auto withLanguage = [&](auto matches) -> const ResourceEntry* {
            for (const auto* entry : named)
                if (matches(entry->language)) return entry;
            return nullptr;
        };
        if (language != nullptr) {
            chosen = withLanguage([&](WORD l) { return l == *language; });
            if (chosen == nullptr) error = ERROR_RESOURCE_LANG_NOT_FOUND;
            return;
        }
        chosen = withLanguage([](WORD l) { return l == 0; });
        if (!chosen) chosen = withLanguage([](WORD l) { return l == kUserDefaultLanguage; });
        if (!chosen) chosen = withLanguage([](WORD l) { return PRIMARYLANGID(l) == LANG_ENGLISH; });
        if (!chosen)
            chosen = *std::min_element(named.begin(), named.end(),
                                       [](auto* a, auto* b) { return a->language < b->language; });
    });
    if (!known) error = ERROR_RESOURCE_DATA_NOT_FOUND;
    if (chosen == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(chosen));
}

// The entry that `resource` names in `module`, copied out under the lock, or nothing.
std::optional<ResourceEntry> EntryOf(HMODULE module, HRSRC resource) {
    std::optional<ResourceEntry> result;
    WithModuleResources(module, [&](const std::vector<ResourceEntry>& entries) {
        for (const auto& entry : entries)
            if (reinterpret_cast<const void*>(&entry) == resource) result = entry;
    });
    return result;
}

}  // namespace

}  // namespace winapi

using namespace winapi;

extern "C" {

WINAPI_EXPORT HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return Find(module, type, name, nullptr);
}

WINAPI_EXPORT HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name,
                                           WORD language) {
    return Find(module, type, name, &language);
}

WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    const auto entry = EntryOf(module, resource);
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<BYTE*>(entry->data);
}

WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL data) {
    return data;
}

WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    const auto entry = EntryOf(module, resource);
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return entry->size;
}

}  // extern "C"
