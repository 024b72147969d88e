// SPDX-License-Identifier: ISC
// The exported registry functions: handles, access rights, argument and buffer rules. What is
// stored lives in registry_store.
#include "winapi/registry.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "machine.h"
#include "registry_store.h"

namespace winapi {
namespace {

constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kMaximumAllowed = 0x02000000;

// What an HKEY points to: the key it names and the rights it was opened with. Only the key's
// path is remembered, so a handle to a key that another handle or process deletes reports
// ERROR_KEY_DELETED instead of reaching data that is gone.
struct OpenKey {
    RegistryKeyPath key;
    REGSAM access;
};

std::mutex handlesMutex;
std::unordered_set<const OpenKey*>& Handles() {
    static auto* handles = new std::unordered_set<const OpenKey*>();
    return *handles;
}

REGSAM EffectiveAccess(REGSAM desired) {
    REGSAM access = desired;
    if (desired & kGenericRead) access |= KEY_READ;
    if (desired & kGenericWrite) access |= KEY_WRITE;
    if (desired & (kGenericAll | kMaximumAllowed)) access |= KEY_ALL_ACCESS;
    return access;
}

// The predefined roots are handles that need no opening and cannot be closed.
bool PredefinedRoot(HKEY key, DWORD* root) {
    for (HKEY predefined : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                            HKEY_CURRENT_CONFIG}) {
        if (key == predefined) {
            *root = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(key));
            return true;
        }
    }
    return false;
}

LSTATUS Resolve(HKEY key, OpenKey* resolved) {
    if (DWORD root; PredefinedRoot(key, &root)) {
        *resolved = OpenKey{{root, {}}, KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    const auto* open = reinterpret_cast<const OpenKey*>(key);
    std::lock_guard lock(handlesMutex);
    if (!Handles().contains(open)) return ERROR_INVALID_HANDLE;
    *resolved = *open;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const RegistryKeyPath& key, REGSAM access) {
    auto open = std::make_unique<OpenKey>(OpenKey{key, EffectiveAccess(access)});
    std::lock_guard lock(handlesMutex);
    Handles().insert(open.get());
    return reinterpret_cast<HKEY>(open.release());
}

// The API reports memory running out as ERROR_NOT_ENOUGH_MEMORY; no exception leaves it.
template <class Call>
LSTATUS ReportingMemoryShortage(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The components of a subkey path; one trailing backslash is allowed, empty components are not.
LSTATUS SplitSubKey(LPCWSTR subKey, std::vector<std::wstring>* components) {
    components->clear();
    if (subKey == nullptr || *subKey == L'\0') return ERROR_SUCCESS;
    std::wstring_view rest(subKey);
    if (rest.ends_with(L'\\')) rest.remove_suffix(1);
    for (;;) {
        const size_t slash = rest.find(L'\\');
        const std::wstring_view component = rest.substr(0, slash);
        if (component.empty()) return ERROR_BAD_PATHNAME;
        components->emplace_back(component);
        if (slash == std::wstring_view::npos) return ERROR_SUCCESS;
        rest.remove_prefix(slash + 1);
    }
}

RegistryKeyPath Below(RegistryKeyPath key, const std::vector<std::wstring>& components) {
    for (const std::wstring& component : components) {
        if (!key.path.empty()) key.path += L'\\';
        key.path += FoldCase(component);
    }
    return key;
}

std::wstring ValueName(LPCWSTR name) {
    return name != nullptr ? name : L"";
}

}  // namespace
}  // namespace winapi

using winapi::OpenKey;
using winapi::RegistryStore;

extern "C" LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM desired,
                                        PHKEY result) {
    return winapi::ReportingMemoryShortage([&]() -> LSTATUS {
        if (result == nullptr) return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        OpenKey base;
        if (const LSTATUS status = winapi::Resolve(key, &base)) return status;
        std::vector<std::wstring> components;
        if (const LSTATUS status = winapi::SplitSubKey(subKey, &components)) return status;
        const winapi::RegistryKeyPath target = winapi::Below(base.key, components);
        if (!target.path.empty()) {
            std::unique_ptr<RegistryStore> store;
            if (const LSTATUS status = RegistryStore::Open(false, &store)) return status;
            if (const LSTATUS status = store->KeyExists(target)) return status;
        }
        *result = winapi::NewHandle(target, desired);
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/,
                                          LPWSTR /*keyClass*/, DWORD /*options*/, REGSAM desired,
                                          LPSECURITY_ATTRIBUTES /*security*/, PHKEY result,
                                          LPDWORD disposition) {
    return winapi::ReportingMemoryShortage([&]() -> LSTATUS {
        if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        OpenKey base;
        if (const LSTATUS status = winapi::Resolve(key, &base)) return status;
        std::vector<std::wstring> components;
        if (const LSTATUS status = winapi::SplitSubKey(subKey, &components)) return status;
        std::unique_ptr<RegistryStore> store;
        if (const LSTATUS status = RegistryStore::Open(true, &store)) return status;
        const winapi::RegistryKeyPath target = winapi::Below(base.key, components);
        bool created = false;
        if (store->KeyExists(target) != ERROR_SUCCESS) {
            if ((base.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
            if (const LSTATUS status = store->CreateKey(base.key, components, &created))
                return status;
        }
        *result = winapi::NewHandle(target, desired);
        if (disposition != nullptr)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD /*reserved*/,
                                           LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    return winapi::ReportingMemoryShortage([&]() -> LSTATUS {
        if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
        OpenKey open;
        if (const LSTATUS status = winapi::Resolve(key, &open)) return status;
        if ((open.access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
        std::unique_ptr<RegistryStore> store;
        if (const LSTATUS status = RegistryStore::Open(false, &store)) return status;
        winapi::RegistryValue value;
        const std::wstring name = winapi::FoldCase(winapi::ValueName(valueName));
        if (const LSTATUS status = store->QueryValue(open.key, name, &value)) return status;
        if (type != nullptr) *type = value.type;
        const auto size = static_cast<DWORD>(value.data.size());
        if (data != nullptr) {
            if (*dataSize < size) {
                *dataSize = size;
                return ERROR_MORE_DATA;
            }
            if (size != 0) std::memcpy(data, value.data.data(), size);
        }
        if (dataSize != nullptr) *dataSize = size;
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/,
                                         DWORD type, const BYTE* data, DWORD dataSize) {
    return winapi::ReportingMemoryShortage([&]() -> LSTATUS {
        if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
        OpenKey open;
        if (const LSTATUS status = winapi::Resolve(key, &open)) return status;
        if ((open.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
        std::unique_ptr<RegistryStore> store;
        if (const LSTATUS status = RegistryStore::Open(true, &store)) return status;
        winapi::RegistryValue value;
        value.type = type;
        if (dataSize != 0) value.data.assign(data, data + dataSize);
        const std::wstring name = winapi::ValueName(valueName);
        return store->SetValue(open.key, winapi::FoldCase(name), name, value);
    });
}

extern "C" LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    return winapi::ReportingMemoryShortage([&]() -> LSTATUS {
        OpenKey open;
        if (const LSTATUS status = winapi::Resolve(key, &open)) return status;
        if ((open.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
        std::unique_ptr<RegistryStore> store;
        if (const LSTATUS status = RegistryStore::Open(false, &store)) return status;
        return store->DeleteValue(open.key, winapi::FoldCase(winapi::ValueName(valueName)));
    });
}

extern "C" LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return winapi::ReportingMemoryShortage([&]() -> LSTATUS {
        if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
        OpenKey base;
        if (const LSTATUS status = winapi::Resolve(key, &base)) return status;
        std::vector<std::wstring> components;
        if (const LSTATUS status = winapi::SplitSubKey(subKey, &components)) return status;
        std::unique_ptr<RegistryStore> store;
        if (const LSTATUS status = RegistryStore::Open(false, &store)) return status;
        return store->DeleteKey(winapi::Below(base.key, components));
    });
}

extern "C" LSTATUS WINAPI RegCloseKey(HKEY key) {
    return winapi::ReportingMemoryShortage([&]() -> LSTATUS {
        if (DWORD root; winapi::PredefinedRoot(key, &root)) return ERROR_SUCCESS;
        const auto* open = reinterpret_cast<const OpenKey*>(key);
        {
            std::lock_guard lock(winapi::handlesMutex);
            if (winapi::Handles().erase(open) == 0) return ERROR_INVALID_HANDLE;
        }
        delete open;
        return ERROR_SUCCESS;
    });
}
