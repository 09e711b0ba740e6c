#pragma once
// Reads an SQLite file through the SQLite library itself, independent of the
// program's access layer, so that tests see exactly what a backup stores:
// storage class and bytes of every value.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tunox::test {

// One stored value: its storage class (SQLITE_INTEGER, SQLITE_FLOAT,
// SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL) and its content.
struct StoredValue {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob
};

using StoredRow = std::vector<StoredValue>;

// A read-only connection to one SQLite file; the library is loaded at run
// time as the program loads it. Throws std::runtime_error on any failure.
class RawSqlite {
public:
    explicit RawSqlite(const std::string& path, bool writable = false);
    ~RawSqlite();
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Every row of the statement, each value as stored; `columns` receives
    // the column names when given.
    std::vector<StoredRow> Rows(const std::string& sql, std::vector<std::string>* columns = nullptr);
    // The first column of every row as text.
    std::vector<std::string> Texts(const std::string& sql);
    // Runs one statement of a writable connection.
    void Exec(const std::string& sql) { Rows(sql); }

private:
    struct Api;
    const Api& api_;
    sqlite3* db_ = nullptr;
};

// The bytes of a small real SQLite database holding `tag` (and `rows`
// further rows of filler, for a larger file): the same bytes for the same
// arguments, different ones for different tags.
std::string SqliteFileBytes(const std::string& tag, int rows = 0);

// PRAGMA integrity_check of the file: "ok" for a sound database, else the
// first complaint (or the error that kept it from being read).
std::string IntegrityOf(const std::string& path);

}  // namespace tunox::test
