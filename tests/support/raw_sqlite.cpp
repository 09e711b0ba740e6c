/*
 * Loads libsqlite3 once with dlopen and resolves the few functions the test reader needs into one
 * shared table, so that RawSqlite calls the library through pointers instead of linking it. A
 * RawSqlite opens one file, and Rows prepares a statement, steps through every row and copies each
 * value by its storage class; Texts and Exec are built on Rows. SqliteFileBytes writes a scratch
 * database through a writable connection, closes it, reads the file back and unlinks it.
 * IntegrityOf turns any failure into the text it returns.
 */
#include "support/raw_sqlite.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tunox::test {

// One pointer per library function used, each typed by decltype of its declaration in sqlite3.h,
// so a call with the wrong signature does not compile.
struct RawSqlite::Api {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_errmsg) errmsg;
    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_column_count) column_count;
    decltype(&sqlite3_column_name) column_name;
    decltype(&sqlite3_column_type) column_type;
    decltype(&sqlite3_column_int64) column_int64;
    decltype(&sqlite3_column_double) column_double;
    decltype(&sqlite3_column_blob) column_blob;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_bytes) column_bytes;

    // The function-local static is initialised on first use and only once, thread-safely by the
    // language rules; if Load throws, the next call tries again.
    static const Api& Get() {
        static const Api api = Load();
        return api;
    }

private:
    template <typename F>
    static void Bind(void* library, F& function, const char* name) {
        // dlsym returns a void*, which is cast to the function pointer type F; a symbol the
        // library lacks throws with its name.
        function = reinterpret_cast<F>(dlsym(library, name));
        if (function == nullptr) throw std::runtime_error(std::string("libsqlite3 lacks ") + name);
    }
    static Api Load() {
        // Stays loaded for the life of the test process.
        void* library = dlopen("libsqlite3.so.0", RTLD_NOW);
        if (library == nullptr) throw std::runtime_error("cannot load libsqlite3.so.0");
        // Value-initialised, so every pointer starts out null until it is bound.
        Api api{};
        Bind(library, api.open_v2, "sqlite3_open_v2");
        Bind(library, api.close_v2, "sqlite3_close_v2");
        Bind(library, api.errmsg, "sqlite3_errmsg");
        Bind(library, api.prepare_v2, "sqlite3_prepare_v2");
        Bind(library, api.step, "sqlite3_step");
        Bind(library, api.finalize, "sqlite3_finalize");
        Bind(library, api.column_count, "sqlite3_column_count");
        Bind(library, api.column_name, "sqlite3_column_name");
        Bind(library, api.column_type, "sqlite3_column_type");
        Bind(library, api.column_int64, "sqlite3_column_int64");
        Bind(library, api.column_double, "sqlite3_column_double");
        Bind(library, api.column_blob, "sqlite3_column_blob");
        Bind(library, api.column_text, "sqlite3_column_text");
        Bind(library, api.column_bytes, "sqlite3_column_bytes");
        return api;
    }
};

// api_ refers to the static table, which outlives every connection.
RawSqlite::RawSqlite(const std::string& path, bool writable) : api_(Api::Get()) {
    const int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // open_v2 can hand back a handle even when it fails, so the message is read from it before it
    // is closed; a null handle means the library could not allocate one.
    if (api_.open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? api_.errmsg(db_) : "out of memory";
        api_.close_v2(db_);
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
}

RawSqlite::~RawSqlite() { api_.close_v2(db_); }

std::vector<StoredRow> RawSqlite::Rows(const std::string& sql, std::vector<std::string>* columns) {
    sqlite3_stmt* statement = nullptr;
    // A length of -1 reads the SQL up to its terminating NUL; only the first statement of the text
    // is prepared, so Exec runs no more than one.
    if (api_.prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + api_.errmsg(db_));
    const int count = api_.column_count(statement);
    if (columns != nullptr) {
        columns->clear();
        // The names are copied into strings because the pointers the library returns are only
        // valid while the statement lives.
        for (int i = 0; i < count; ++i) columns->emplace_back(api_.column_name(statement, i));
    }
    std::vector<StoredRow> rows;
    int rc;
    while ((rc = api_.step(statement)) == SQLITE_ROW) {
        // Each row starts as count default values, so a column whose storage class is SQLITE_NULL
        // keeps type SQLITE_NULL and empty content.
        StoredRow& row = rows.emplace_back(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            StoredValue& value = row[static_cast<std::size_t>(i)];
            value.type = api_.column_type(statement, i);
            switch (value.type) {
                case SQLITE_INTEGER:
                    value.integer = api_.column_int64(statement, i);
                    break;
                case SQLITE_FLOAT:
                    value.real = api_.column_double(statement, i);
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(api_.column_text(statement, i));
                    // column_bytes is asked after column_text, so it gives the length of that text
                    // in bytes, and NUL bytes inside it are kept.
                    value.bytes.assign(text, static_cast<std::size_t>(api_.column_bytes(statement, i)));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* blob = static_cast<const char*>(api_.column_blob(statement, i));
                    const int size = api_.column_bytes(statement, i);
                    // A zero-length blob can come back as a null pointer, so bytes is only
                    // assigned for a positive size and otherwise stays empty.
                    if (size > 0) value.bytes.assign(blob, static_cast<std::size_t>(size));
                    break;
                }
                default:
                    break;
            }
        }
    }
    // The statement is freed before the result is checked, so it is released on an error as well.
    api_.finalize(statement);
    // Any end other than SQLITE_DONE, such as an error partway through the rows, throws.
    if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + api_.errmsg(db_));
    return rows;
}

std::vector<std::string> RawSqlite::Texts(const std::string& sql) {
    std::vector<std::string> texts;
    // Only text and blob values fill bytes, so an integer, real or NULL in the first column, or a
    // row without columns, yields an empty string.
    for (const StoredRow& row : Rows(sql)) texts.push_back(row.empty() ? std::string() : row[0].bytes);
    return texts;
}

std::string SqliteFileBytes(const std::string& tag, int rows) {
    // mkstemp replaces the six X characters in place with a unique name and creates the file.
    char path[] = "/tmp/tunox-db-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot make a temporary file");
    // Only the name is needed; SQLite opens the path itself.
    close(fd);
    {
        RawSqlite db(path, true);
        // DELETE journal mode keeps the database in the single file, with no write-ahead log
        // beside it.
        db.Exec("PRAGMA journal_mode=DELETE");
        db.Exec("CREATE TABLE tag(t TEXT)");
        std::string quoted;
        // Single quotes are doubled as in an SQL string literal: it's becomes it''s.
        for (const char c : tag) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        db.Exec("INSERT INTO tag VALUES ('" + quoted + "')");
        if (rows > 0) {
            db.Exec("CREATE TABLE filler(i INTEGER, v TEXT)");
            // The recursive query counts i from 1 to rows; each filler value is the hex of i times
            // a constant modulo 2^32, followed by sixteen letters, so the same arguments always
            // give the same contents.
            db.Exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(rows) +
                    ") INSERT INTO filler SELECT i, hex(i * 2654435761 % 4294967296) || 'abcdefghijklmnop' FROM c");
        }
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    return bytes;
}

std::string IntegrityOf(const std::string& path) {
    try {
        RawSqlite db(path);
        const std::vector<std::string> result = db.Texts("PRAGMA integrity_check");
        // integrity_check returns one row per problem, or a single "ok"; only the first row is
        // kept.
        return result.empty() ? std::string("no result") : result.front();
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace tunox::test
