// SPDX-License-Identifier: ISC
#include "registry_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <new>

#include "machine.h"

namespace winapi {

namespace {

constexpr int kBusyTimeoutMs = 30000;

LSTATUS StatusFromSqlite(int code) {
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return ERROR_SUCCESS;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return ERROR_BADDB;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_FULL:
            return ERROR_HANDLE_DISK_FULL;
        case SQLITE_NOMEM:
            return ERROR_OUTOFMEMORY;
        default:
            return ERROR_CANTWRITE;
    }
}

// One prepared statement; text parameters are bound as UTF-8.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::wstring_view text) {
        const std::string utf8 = WideToUtf8(text);
        if (code_ == SQLITE_OK)
            code_ = sqlite3_bind_text(stmt_, index, utf8.data(), static_cast<int>(utf8.size()),
                                      SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, sqlite3_int64 number) {
        if (code_ == SQLITE_OK) code_ = sqlite3_bind_int64(stmt_, index, number);
        return *this;
    }
    Statement& BindBlob(int index, const std::vector<BYTE>& bytes) {
        // A zero-length blob, not NULL: an empty value is still a value.
        if (code_ == SQLITE_OK)
            code_ = sqlite3_bind_blob(stmt_, index,
                                      bytes.empty() ? static_cast<const void*>("") : bytes.data(),
                                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() {
        if (code_ != SQLITE_OK && code_ != SQLITE_ROW) return code_;
        code_ = sqlite3_step(stmt_);
        return code_;
    }
    sqlite3_int64 Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::vector<BYTE> Blob(int column) const {
        const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        return data != nullptr ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int code_;
};

// A write transaction that rolls back unless committed.
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : db_(db) {
        code_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~Transaction() {
        if (code_ == SQLITE_OK && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    LSTATUS status() const { return StatusFromSqlite(code_); }
    LSTATUS Commit() {
        done_ = true;
        const int code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return StatusFromSqlite(code);
    }

  private:
    sqlite3* db_;
    int code_;
    bool done_ = false;
};

std::wstring Join(const std::wstring& parent, std::wstring_view component) {
    return parent.empty() ? std::wstring(component) : parent + L"\\" + std::wstring(component);
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys ("
    "  root INTEGER NOT NULL, path TEXT NOT NULL, name TEXT NOT NULL,"
    "  PRIMARY KEY (root, path)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS key_values ("
    "  root INTEGER NOT NULL, path TEXT NOT NULL, folded_name TEXT NOT NULL,"
    "  name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    "  PRIMARY KEY (root, path, folded_name)) WITHOUT ROWID;";

}  // namespace

LSTATUS RegistryStore::Open(bool create, std::unique_ptr<RegistryStore>* store) {
    const std::filesystem::path root = MachineRoot();
    const std::filesystem::path file = root / "registry.db";
    std::error_code error;
    if (!create && !std::filesystem::exists(file, error)) return ERROR_FILE_NOT_FOUND;
    if (create) std::filesystem::create_directories(root, error);
    sqlite3* db = nullptr;
    const int code =
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_close(db);
        return StatusFromSqlite(code);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::unique_ptr<RegistryStore> opened(new (std::nothrow) RegistryStore(db));
    if (opened == nullptr) {
        sqlite3_close(db);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // The rollback journal with full syncs: a change reaches the disk before it counts, and a
    // process killed mid-change leaves the journal that undoes it.
    if (const LSTATUS status = opened->Execute("PRAGMA synchronous=FULL"); status != ERROR_SUCCESS)
        return status;
    if (const LSTATUS status = opened->Execute(kSchema); status != ERROR_SUCCESS) return status;
    *store = std::move(opened);
    return ERROR_SUCCESS;
}

RegistryStore::~RegistryStore() {
    sqlite3_close(db_);
}

LSTATUS RegistryStore::Execute(const char* sql) {
    return StatusFromSqlite(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

bool RegistryStore::KeyRowExists(const RegistryKeyPath& key, LSTATUS* status) {
    if (key.path.empty()) {
        *status = ERROR_SUCCESS;
        return true;
    }
    Statement query(db_, "SELECT 1 FROM keys WHERE root = ?1 AND path = ?2");
    query.Bind(1, key.root).Bind(2, key.path);
    const int code = query.Step();
    *status = StatusFromSqlite(code);
    return code == SQLITE_ROW;
}

LSTATUS RegistryStore::KeyExists(const RegistryKeyPath& key) {
    LSTATUS status;
    const bool exists = KeyRowExists(key, &status);
    if (status != ERROR_SUCCESS) return status;
    return exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegistryStore::CreateKey(const RegistryKeyPath& parent,
                                 const std::vector<std::wstring>& spelled, bool* created) {
    Transaction transaction(db_);
    if (transaction.status() != ERROR_SUCCESS) return transaction.status();
    LSTATUS status;
    if (!KeyRowExists(parent, &status)) return status != ERROR_SUCCESS ? status : ERROR_KEY_DELETED;
    RegistryKeyPath key = parent;
    *created = false;
    for (const std::wstring& component : spelled) {
        key.path = Join(key.path, FoldCase(component));
        Statement insert(db_, "INSERT OR IGNORE INTO keys (root, path, name) VALUES (?1, ?2, ?3)");
        insert.Bind(1, key.root).Bind(2, key.path).Bind(3, component);
        if (const int code = insert.Step(); code != SQLITE_DONE) return StatusFromSqlite(code);
        *created = sqlite3_changes(db_) > 0;
    }
    return transaction.Commit();
}

LSTATUS RegistryStore::DeleteKey(const RegistryKeyPath& key) {
    if (key.path.empty()) return ERROR_ACCESS_DENIED;
    Transaction transaction(db_);
    if (transaction.status() != ERROR_SUCCESS) return transaction.status();
    LSTATUS status;
    if (!KeyRowExists(key, &status)) return status != ERROR_SUCCESS ? status : ERROR_FILE_NOT_FOUND;
    const std::wstring prefix = key.path + L"\\";
    Statement children(db_,
                       "SELECT 1 FROM keys WHERE root = ?1 AND substr(path, 1, ?2) = ?3 LIMIT 1");
    children.Bind(1, key.root).Bind(2, static_cast<sqlite3_int64>(prefix.size())).Bind(3, prefix);
    const int code = children.Step();
    if (code == SQLITE_ROW) return ERROR_ACCESS_DENIED;  // the platform refuses a key with subkeys
    if (code != SQLITE_DONE) return StatusFromSqlite(code);
    for (const char* sql : {"DELETE FROM key_values WHERE root = ?1 AND path = ?2",
                            "DELETE FROM keys WHERE root = ?1 AND path = ?2"}) {
        Statement remove(db_, sql);
        remove.Bind(1, key.root).Bind(2, key.path);
        if (const int step = remove.Step(); step != SQLITE_DONE) return StatusFromSqlite(step);
    }
    return transaction.Commit();
}

LSTATUS RegistryStore::QueryValue(const RegistryKeyPath& key, const std::wstring& foldedName,
                                  RegistryValue* value) {
    LSTATUS status;
    if (!KeyRowExists(key, &status)) return status != ERROR_SUCCESS ? status : ERROR_KEY_DELETED;
    Statement query(db_,
                    "SELECT type, data FROM key_values"
                    " WHERE root = ?1 AND path = ?2 AND folded_name = ?3");
    query.Bind(1, key.root).Bind(2, key.path).Bind(3, foldedName);
    const int code = query.Step();
    if (code == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (code != SQLITE_ROW) return StatusFromSqlite(code);
    value->type = static_cast<DWORD>(query.Int(0));
    value->data = query.Blob(1);
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::SetValue(const RegistryKeyPath& key, const std::wstring& foldedName,
                                const std::wstring& spelledName, const RegistryValue& value) {
    Transaction transaction(db_);
    if (transaction.status() != ERROR_SUCCESS) return transaction.status();
    LSTATUS status;
    if (!KeyRowExists(key, &status)) return status != ERROR_SUCCESS ? status : ERROR_KEY_DELETED;
    // A value keeps the spelling of its name from when it was first set.
    Statement upsert(db_,
                     "INSERT INTO key_values (root, path, folded_name, name, type, data)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                     " ON CONFLICT (root, path, folded_name)"
                     " DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(1, key.root)
        .Bind(2, key.path)
        .Bind(3, foldedName)
        .Bind(4, spelledName)
        .Bind(5, value.type)
        .BindBlob(6, value.data);
    if (const int code = upsert.Step(); code != SQLITE_DONE) return StatusFromSqlite(code);
    return transaction.Commit();
}

LSTATUS RegistryStore::DeleteValue(const RegistryKeyPath& key, const std::wstring& foldedName) {
    Transaction transaction(db_);
    if (transaction.status() != ERROR_SUCCESS) return transaction.status();
    LSTATUS status;
    if (!KeyRowExists(key, &status)) return status != ERROR_SUCCESS ? status : ERROR_KEY_DELETED;
    Statement remove(db_,
                     "DELETE FROM key_values WHERE root = ?1 AND path = ?2 AND folded_name = ?3");
    remove.Bind(1, key.root).Bind(2, key.path).Bind(3, foldedName);
    if (const int code = remove.Step(); code != SQLITE_DONE) return StatusFromSqlite(code);
    if (sqlite3_changes(db_) == 0) return ERROR_FILE_NOT_FOUND;
    return transaction.Commit();
}

}  // namespace winapi
