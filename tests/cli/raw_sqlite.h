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
    explicit RawSqlite(const std::string& path);
    ~RawSqlite();
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Every row of the statement, each value as stored; `columns` receives
    // the column names when given.
    std::vector<StoredRow> Rows(const std::string& sql, std::vector<std::string>* columns = nullptr);
    // The first column of every row as text.
    std::vector<std::string> Texts(const std::string& sql);

private:
    struct Api;
    const Api& api_;
    sqlite3* db_ = nullptr;
};

}  // namespace tunox::test
