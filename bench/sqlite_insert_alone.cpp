// The "inserting alone" half of the backup benchmark: the rows of a backup
// file are inserted into a new SQLite file with nothing else to do, through
// bare prepared INSERTs of libsqlite3, in one exclusive transaction with
// the same pragmas and the same schema as the backup. It shows what writing
// the rows costs by itself.
//
//   tunox_bench_sqlite_insert extract BACKUP.sq3 ROWS.bin
//       writes the schema and every row of BACKUP.sq3 to ROWS.bin (untimed)
//       and prints the size in bytes of the largest row
//   tunox_bench_sqlite_insert insert ROWS.bin NEW.sq3 [--indexes-after]
//       makes NEW.sq3 from ROWS.bin (the part that is timed); the indexes
//       are made before the rows, or with --indexes-after each table's
//       indexes right after its rows, as the backup does
//
// ROWS.bin is read as a stream with reused buffers, so reading it costs
// little beside SQLite's work.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ROWS.bin starts with these 8 bytes, which Insert compares first; then come the schema count and
// statements, and per table a TagTable with name and column names, a TagRow before each row and a
// TagEndTable, with one TagEnd after the last table.
constexpr char kMagic[8] = {'T', 'N', 'X', 'R', 'O', 'W', 'S', '1'};
enum Tag : unsigned char { TagTable = 'T', TagRow = 'R', TagEndTable = 'E', TagEnd = 'Z' };

// Deleter for File; Writer::Close releases the pointer before its own fclose, so the file is not
// closed twice.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Throws when fopen fails; setvbuf must precede any other operation on the stream, so it runs
// right after fopen.
File OpenFile(const std::string& name, const char* mode) {
    File file(std::fopen(name.c_str(), mode));
    if (!file) throw std::runtime_error("cannot open " + name);
    // Large buffers: the file is read and written as one stream.
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 20);
    return file;
}

// Owns one connection, closed on destruction. A failed open may still leave a handle, which is
// closed before throwing; a null handle means SQLite could not allocate one. SQLITE_OPEN_NOMUTEX
// is added to every open, so a connection must not be used from two threads at once.
class Database {
public:
    explicit Database(const std::string& name, int flags) {
        if (sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error(message + " (" + name + ")");
        }
    }
    ~Database() { sqlite3_close_v2(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* get() const { return db_; }
    // Accepts SQLITE_ROW and SQLITE_DONE besides SQLITE_OK, so one check serves binds, steps and
    // exec.
    void Check(int rc) const {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void Exec(const std::string& sql) const { Check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr)); }

private:
    sqlite3* db_ = nullptr;
};

// Holds a reference to its Database, which must outlive it; a failing prepare throws from the
// constructor with the connection's message.
class Statement {
public:
    Statement(const Database& db, const std::string& sql) : db_(db) {
        db_.Check(sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &stmt_, nullptr));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    const Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// --- writing ROWS.bin --------------------------------------------------------

class Writer {
public:
    explicit Writer(const std::string& name) : file_(OpenFile(name, "wb")) {}
    // A size of 0 writes nothing and succeeds, and a short write throws. Numbers go out in the
    // machine's own byte order and width, and Reader reads them back the same way.
    void Bytes(const void* data, std::size_t size) {
        if (size > 0 && std::fwrite(data, 1, size, file_.get()) != size) throw std::runtime_error("write failed");
    }
    void Byte(unsigned char value) { Bytes(&value, 1); }
    void U64(std::uint64_t value) { Bytes(&value, sizeof value); }
    // The length as a U64, then the bytes; an empty value is its 8-byte length alone.
    void Text(const void* data, std::size_t size) {
        U64(size);
        Bytes(data, size);
    }
    void Text(const std::string& text) { Text(text.data(), text.size()); }
    // fclose flushes the 1 MiB buffer, so late write errors surface here instead of being lost in
    // the deleter.
    void Close() {
        if (std::fclose(file_.release()) != 0) throw std::runtime_error("write failed");
    }

private:
    File file_;
};

// Wraps the name in double quotes and doubles each inner double quote: my"t becomes "my""t".
std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Returns the size of the largest row: the bytes of its values.
std::uint64_t Extract(const std::string& backup, const std::string& rows) {
    Database db(backup, SQLITE_OPEN_READONLY);
    Writer out(rows);
    out.Bytes(kMagic, sizeof kMagic);

    std::uint64_t largest = 0;
    std::vector<std::string> schema, tables;
    {
        // Entries with a NULL sql, such as automatic indexes, are skipped; the rest are kept in
        // rowid order and replayed in that order by Insert. Only entries of type table have their
        // rows copied, the others go into the schema alone.
        Statement master(db, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
        while (sqlite3_step(master.get()) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(master.get(), 0));
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(master.get(), 1));
            schema.push_back(reinterpret_cast<const char*>(sqlite3_column_text(master.get(), 2)));
            if (type == "table") tables.push_back(name);
        }
    }
    out.U64(schema.size());
    for (const std::string& statement : schema) out.Text(statement);

    for (const std::string& table : tables) {
        Statement select(db, "SELECT * FROM " + Quoted(table));
        const int columns = sqlite3_column_count(select.get());
        out.Byte(TagTable);
        out.Text(table);
        out.U64(static_cast<std::uint64_t>(columns));
        // The column names come from the statement, so the INSERT that Insert builds lists them in
        // this same order.
        for (int c = 0; c < columns; ++c) out.Text(std::string(sqlite3_column_name(select.get(), c)));
        int rc;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            out.Byte(TagRow);
            std::uint64_t rowBytes = 0;
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(select.get(), c);
                // The type first: asking for the size may convert a number to text.
                rowBytes += type == SQLITE_TEXT || type == SQLITE_BLOB
                                ? static_cast<std::uint64_t>(sqlite3_column_bytes(select.get(), c))
                                : 8;
                // The SQLite type code goes before each value and chooses the branch when Insert
                // reads it back.
                out.Byte(static_cast<unsigned char>(type));
                switch (type) {
                    case SQLITE_INTEGER:
                        out.U64(static_cast<std::uint64_t>(sqlite3_column_int64(select.get(), c)));
                        break;
                    case SQLITE_FLOAT: {
                        const double value = sqlite3_column_double(select.get(), c);
                        out.Bytes(&value, sizeof value);
                        break;
                    }
                    case SQLITE_TEXT:
                        out.Text(sqlite3_column_text(select.get(), c),
                                 static_cast<std::size_t>(sqlite3_column_bytes(select.get(), c)));
                        break;
                    case SQLITE_BLOB:
                        out.Text(sqlite3_column_blob(select.get(), c),
                                 static_cast<std::size_t>(sqlite3_column_bytes(select.get(), c)));
                        break;
                    default:
                        break;  // NULL
                }
            }
            // Numbers and NULL count 8 bytes each: a row of an integer, 'abc' and NULL counts 8 +
            // 3 + 8 = 19.
            if (rowBytes > largest) largest = rowBytes;
        }
        // The loop ends on any code other than SQLITE_ROW; SQLITE_DONE passes here and an error
        // throws.
        db.Check(rc);
        out.Byte(TagEndTable);
    }
    out.Byte(TagEnd);
    out.Close();
    return largest;
}

// --- inserting from ROWS.bin -------------------------------------------------

class Reader {
public:
    explicit Reader(const std::string& name) : file_(OpenFile(name, "rb")) {}
    void Bytes(void* data, std::size_t size) {
        // A short read throws, so a truncated file stops the insert instead of giving wrong
        // values.
        if (size > 0 && std::fread(data, 1, size, file_.get()) != size) throw std::runtime_error("rows file cut short");
    }
    unsigned char Byte() {
        unsigned char value;
        Bytes(&value, 1);
        return value;
    }
    std::uint64_t U64() {
        std::uint64_t value;
        Bytes(&value, sizeof value);
        return value;
    }
    // Into a buffer that keeps its capacity from value to value.
    void Text(std::string& text) {
        text.resize(U64());
        Bytes(text.data(), text.size());
    }

private:
    File file_;
};

// The table of a CREATE INDEX statement as sqlite_master holds it
// ("CREATE [UNIQUE] INDEX name ON table(columns)"); empty for any other.
std::string IndexedTable(const std::string& statement) {
    // rfind from position 0 matches only at the start, so this is a prefix test. For CREATE INDEX
    // ix ON t(a) the text between " ON " and the first ( after it is t.
    if (statement.rfind("CREATE INDEX ", 0) != 0 && statement.rfind("CREATE UNIQUE INDEX ", 0) != 0) return {};
    const auto on = statement.find(" ON ");
    const auto open = statement.find('(', on);
    // When " ON " is missing, the search for ( from npos also gives npos, so this test covers both
    // cases.
    if (on == std::string::npos || open == std::string::npos) return {};
    return statement.substr(on + 4, open - on - 4);
}

void Insert(const std::string& rows, const std::string& target, bool indexesAfter) {
    // Any earlier target file is deleted, so the transaction starts on a new database.
    std::remove(target.c_str());
    Reader in(rows);
    char magic[sizeof kMagic];
    in.Bytes(magic, sizeof magic);
    if (std::string(magic, sizeof magic) != std::string(kMagic, sizeof kMagic))
        throw std::runtime_error(rows + " is no rows file");

    Database db(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The same frame as the backup: one exclusive transaction, the schema
    // first, then the rows.
    db.Exec("BEGIN EXCLUSIVE TRANSACTION");
    db.Exec("PRAGMA foreign_keys = off");
    db.Exec("PRAGMA ignore_check_constraints = 1");
    std::string text;
    // Filled only with --indexes-after: each CREATE INDEX waits here with its table until that
    // table's rows are in. Without the flag, every schema statement runs at once, so indexes are
    // kept up to date row by row.
    std::vector<std::pair<std::string, std::string>> heldIndexes;  // table, statement
    for (std::uint64_t n = in.U64(); n > 0; --n) {
        in.Text(text);
        const std::string indexed = indexesAfter ? IndexedTable(text) : std::string();
        if (indexed.empty())
            db.Exec(text);
        else
            heldIndexes.emplace_back(indexed, text);
    }

    // One buffer per column: with SQLITE_STATIC, SQLite reads bound text and blobs from these
    // buffers when the step runs, so two columns of one row must not share one. The buffers keep
    // their capacity across rows and tables.
    std::vector<std::string> values;
    for (unsigned char tag = in.Byte(); tag != TagEnd; tag = in.Byte()) {
        if (tag != TagTable) throw std::runtime_error("rows file damaged");
        std::string table;
        in.Text(table);
        const auto columns = static_cast<int>(in.U64());
        // For table t with columns a and b the statement becomes INSERT INTO "t" ("a", "b") VALUES
        // (?1, ?2).
        std::string sql = "INSERT INTO " + Quoted(table) + " (";
        for (int c = 0; c < columns; ++c) {
            in.Text(text);
            sql += (c > 0 ? ", " : "") + Quoted(text);
        }
        sql += ") VALUES (";
        for (int c = 1; c <= columns; ++c) sql += (c > 1 ? ", ?" : "?") + std::to_string(c);
        sql += ")";
        Statement insert(db, sql);
        values.resize(static_cast<std::size_t>(columns));
        // Rows follow until a tag other than TagRow, and that tag must be TagEndTable.
        for (tag = in.Byte(); tag == TagRow; tag = in.Byte()) {
            for (int c = 0; c < columns; ++c) {
                std::string& value = values[static_cast<std::size_t>(c)];
                // The type byte written by Extract; any code not listed, SQLITE_NULL among them,
                // binds NULL.
                switch (in.Byte()) {
                    case SQLITE_INTEGER:
                        db.Check(sqlite3_bind_int64(insert.get(), c + 1, static_cast<sqlite3_int64>(in.U64())));
                        break;
                    case SQLITE_FLOAT: {
                        double number;
                        in.Bytes(&number, sizeof number);
                        db.Check(sqlite3_bind_double(insert.get(), c + 1, number));
                        break;
                    }
                    case SQLITE_TEXT:
                        in.Text(value);
                        db.Check(sqlite3_bind_text64(insert.get(), c + 1, value.data(), value.size(), SQLITE_STATIC,
                                                     SQLITE_UTF8));
                        break;
                    case SQLITE_BLOB:
                        in.Text(value);
                        db.Check(sqlite3_bind_blob64(insert.get(), c + 1, value.data(), value.size(), SQLITE_STATIC));
                        break;
                    default:
                        db.Check(sqlite3_bind_null(insert.get(), c + 1));
                        break;
                }
            }
            db.Check(sqlite3_step(insert.get()));
            // Reset for the next row, whose binds replace every parameter.
            sqlite3_reset(insert.get());
        }
        if (tag != TagEndTable) throw std::runtime_error("rows file damaged");
        // The held indexes of this table are built now that all its rows are in.
        for (const auto& [indexed, statement] : heldIndexes)
            if (indexed == table) db.Exec(statement);
    }
    // Everything from the schema to the last index is committed at once.
    db.Exec("COMMIT TRANSACTION");
    db.Exec("PRAGMA ignore_check_constraints = 0");
    db.Exec("PRAGMA foreign_keys = on");
}

}  // namespace

int main(int argc, char** argv) try {
    // A mode is read only with at least three arguments after the program name, and
    // --indexes-after counts only as the fifth argument. extract needs exactly four arguments;
    // insert takes four, or five with that flag. Anything else prints the usage and returns 2,
    // while errors return 1.
    const std::string mode = argc >= 4 ? argv[1] : "";
    const bool indexesAfter = argc == 5 && std::string(argv[4]) == "--indexes-after";
    if (mode == "extract" && argc == 4) {
        std::printf("%llu\n", static_cast<unsigned long long>(Extract(argv[2], argv[3])));
    } else if (mode == "insert" && (argc == 4 || indexesAfter)) {
        Insert(argv[2], argv[3], indexesAfter);
    } else {
        std::fprintf(stderr,
                     "usage: tunox_bench_sqlite_insert extract BACKUP.sq3 ROWS.bin\n"
                     "       tunox_bench_sqlite_insert insert ROWS.bin NEW.sq3 [--indexes-after]\n");
        return 2;
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "tunox_bench_sqlite_insert: %s\n", error.what());
    return 1;
}
