// SPDX-License-Identifier: ISC
// The registry's persistent store: one SQLite database under the machine root, shared by every
// process that uses the same root. It knows keys by root and path and holds no open handles;
// those live in registry.cpp.
//
// Every change is one transaction, begun as a writer at once so that two processes never both
// read and then both try to write; a process that finds the database busy waits for it rather
// than failing. Paths and value names arrive folded to one case, so lookups are
// case-insensitive as on the platform, while the spelling used on creation is kept beside them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "winapi/types.h"

struct sqlite3;

namespace winapi {

// A key: the low word of its predefined root and the path below it, components joined by '\'.
// The root itself has the empty path.
struct RegistryKeyPath {
    DWORD root = 0;
    std::wstring path;  // folded
};

struct RegistryValue {
    DWORD type = 0;
    std::vector<BYTE> data;
};

class RegistryStore {
  public:
    // Opens the store. Without `create`, a store that does not exist yet gives
    // ERROR_FILE_NOT_FOUND, so that a read never creates files under the machine root.
    static LSTATUS Open(bool create, std::unique_ptr<RegistryStore>* store);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // ERROR_SUCCESS when the key exists (a root always does), ERROR_FILE_NOT_FOUND when not.
    LSTATUS KeyExists(const RegistryKeyPath& key);
    // Creates every missing component of `spelled` (components as the caller spelled them)
    // below `parent`, in one transaction; `created` tells whether the last one was new.
    LSTATUS CreateKey(const RegistryKeyPath& parent, const std::vector<std::wstring>& spelled,
                      bool* created);
    // Deletes a key that has no subkeys, with its values.
    LSTATUS DeleteKey(const RegistryKeyPath& key);
    LSTATUS QueryValue(const RegistryKeyPath& key, const std::wstring& foldedName,
                       RegistryValue* value);
    LSTATUS SetValue(const RegistryKeyPath& key, const std::wstring& foldedName,
                     const std::wstring& spelledName, const RegistryValue& value);
    LSTATUS DeleteValue(const RegistryKeyPath& key, const std::wstring& foldedName);

  private:
    explicit RegistryStore(sqlite3* db) : db_(db) {}
    LSTATUS Execute(const char* sql);
    bool KeyRowExists(const RegistryKeyPath& key, LSTATUS* status);

    sqlite3* db_;
};

}  // namespace winapi
