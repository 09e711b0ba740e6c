#include "dbaccess/drivers/sqlite_driver.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/drivers/client_api.h"
#include "dbaccess/drivers/key_columns.h"
#include "dbaccess/drivers/sqlite_api.h"
#include "dbaccess/drivers/sqlite_column_kind.h"
#include "dbaccess/drivers/sqlite_file_name.h"
#include "dbaccess/drivers/value_text.h"
#include "util/interruption.h"

namespace tunox {

namespace {

using Api = std::shared_ptr<const SqliteApi>;

// SQLite's message, and for a failure of the file itself the system's
// reason and the file, so that "disk I/O error" says what went wrong with
// which file (a file-size limit, a medium error, a lost network mount, its
// folder moved away).
[[noreturn]] void Fail(const SqliteApi& api, sqlite3* db) {
    std::string message = api.errmsg(db);
    const int code = api.extended_errcode(db);
    const int primary = code & 0xFF;
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL) {
        const int error = api.system_errno != nullptr ? api.system_errno(db) : 0;
        // Only where the failing call is the write or read itself: after a
        // failed open SQLite has tried several calls, and the last one's
        // error would mislead.
        if (error != 0) message += " (" + std::string(std::strerror(error)) + ")";
        const char* file = api.db_filename(db, "main");
        if (file != nullptr && *file != '\0') message += " in \"" + ShownSqliteFileName(file) + "\"";
    }
    throw EDatabaseError(message, code);
}

bool IsBlankTail(const char* tail) {
    // Blanks and comments after the last statement are no statement.
    while (*tail != '\0') {
        if (std::isspace(static_cast<unsigned char>(*tail)) || *tail == ';') {
            ++tail;
        } else if (tail[0] == '-' && tail[1] == '-') {
            while (*tail != '\0' && *tail != '\n') ++tail;
        } else if (tail[0] == '/' && tail[1] == '*') {
            tail += 2;
            while (*tail != '\0' && !(tail[0] == '*' && tail[1] == '/')) ++tail;
            if (*tail != '\0') tail += 2;
        } else {
            return false;
        }
    }
    return true;
}

// One prepared statement handle; finalized by the destructor.
class PreparedHandle {
public:
    PreparedHandle(Api api, sqlite3* db, const char* sql, const char** tail) : api_(std::move(api)) {
        if (api_->prepare_v2(db, sql, -1, &stmt_, tail) != SQLITE_OK) Fail(*api_, db);
    }
    ~PreparedHandle() { api_->finalize(stmt_); }
    PreparedHandle(const PreparedHandle&) = delete;
    PreparedHandle& operator=(const PreparedHandle&) = delete;
    sqlite3_stmt* get() const { return stmt_; }  // null for a text without a statement

private:
    Api api_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteResult : public DriverResult {
public:
    SqliteResult(Api api, sqlite3* db, sqlite3_stmt* stmt) : api_(std::move(api)), db_(db), stmt_(stmt) {
        const int count = api_->column_count(stmt_);
        for (int i = 0; i < count; ++i) {
            const char* declared = api_->column_decltype(stmt_, i);
            columns_.push_back({api_->column_name(stmt_, i), SqliteColumnKind(declared ? declared : "")});
        }
    }
    ~SqliteResult() override { api_->reset(stmt_); }

    const std::vector<ColumnInfo>& Columns() const override { return columns_; }

    bool Fetch(std::span<FieldValue* const> row) override {
        if (done_) return false;
        const int rc = api_->step(stmt_);
        if (rc == SQLITE_DONE) {
            // Reset at once: a finished read must hold no lock on the file.
            done_ = true;
            api_->reset(stmt_);
            return false;
        }
        if (rc != SQLITE_ROW) {
            done_ = true;
            api_->reset(stmt_);
            Fail(*api_, db_);
        }
        for (std::size_t i = 0; i < row.size(); ++i) ReadColumn(static_cast<int>(i), *row[i]);
        return true;
    }

private:
    void ReadColumn(int i, FieldValue& value) const {
        switch (api_->column_type(stmt_, i)) {
            case SQLITE_INTEGER:
                value.SetInteger(api_->column_int64(stmt_, i));
                break;
            case SQLITE_FLOAT:
                value.SetFloat(api_->column_double(stmt_, i));
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(api_->column_text(stmt_, i));
                value.SetText({text, static_cast<std::size_t>(api_->column_bytes(stmt_, i))});
                break;
            }
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const char*>(api_->column_blob(stmt_, i));
                const auto size = static_cast<std::size_t>(api_->column_bytes(stmt_, i));
                value.SetBytes(size == 0 ? std::string_view() : std::string_view(bytes, size));
                break;
            }
            default:
                value.SetNull();
                break;
        }
    }

    Api api_;
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    std::vector<ColumnInfo> columns_;
    bool done_ = false;
};

class SqliteStatement : public DriverStatement {
public:
    SqliteStatement(Api api, sqlite3* db, std::string sql)
        : api_(std::move(api)), db_(db), sql_(std::move(sql)), first_(api_, db_, sql_.c_str(), &tail_) {}

    void Bind(std::span<const BoundValue> values) override {
        values_.assign(values.begin(), values.end());
        if (first_.get() != nullptr) {
            // The first statement is bound once per row of a table copy: its
            // placeholder numbers are looked up once.
            if (firstNumbers_.empty()) firstNumbers_ = PlaceholderNumbers(first_.get());
            BindTo(first_.get(), firstNumbers_);
        }
    }

    std::int64_t Execute() override {
        std::int64_t changes = 0;
        if (first_.get() != nullptr) changes = Run(first_.get());
        // Further statements of the text run in order, each prepared only
        // after the one before it ran (it may create what the next uses).
        const char* tail = tail_;
        while (!IsBlankTail(tail)) {
            const char* next = nullptr;
            PreparedHandle statement(api_, db_, tail, &next);
            if (statement.get() != nullptr) {
                BindTo(statement.get(), PlaceholderNumbers(statement.get()));
                changes = Run(statement.get());
            }
            tail = next;
        }
        return changes;
    }

    std::unique_ptr<DriverResult> Open() override {
        if (first_.get() == nullptr) throw EDatabaseError("The statement text holds no statement");
        return std::make_unique<SqliteResult>(api_, db_, first_.get());
    }

private:
    std::int64_t Run(sqlite3_stmt* stmt) {
        int rc;
        while ((rc = api_->step(stmt)) == SQLITE_ROW) {
        }
        api_->reset(stmt);
        if (rc != SQLITE_DONE) Fail(*api_, db_);
        return api_->changes(db_);
    }

    // Placeholders are written ?N, so each statement of a text finds its
    // values by number: for each placeholder 1..count, the value's number.
    std::vector<std::size_t> PlaceholderNumbers(sqlite3_stmt* stmt) const {
        const int count = api_->bind_parameter_count(stmt);
        std::vector<std::size_t> numbers;
        numbers.reserve(static_cast<std::size_t>(count));
        for (int i = 1; i <= count; ++i) {
            const char* name = api_->bind_parameter_name(stmt, i);
            numbers.push_back(name != nullptr && name[0] == '?' ? std::strtoul(name + 1, nullptr, 10)
                                                                : static_cast<std::size_t>(i));
        }
        return numbers;
    }

    void BindTo(sqlite3_stmt* stmt, const std::vector<std::size_t>& numbers) {
        api_->reset(stmt);
        for (int i = 1; i <= static_cast<int>(numbers.size()); ++i) {
            const std::size_t number = numbers[static_cast<std::size_t>(i - 1)];
            if (number == 0 || number > values_.size()) {
                api_->bind_null(stmt, i);
                continue;
            }
            if (BindOne(stmt, i, values_[number - 1]) != SQLITE_OK) Fail(*api_, db_);
        }
    }

    int BindOne(sqlite3_stmt* stmt, int i, const BoundValue& bound) {
        const FieldValue& v = *bound.value;
        switch (v.kind) {
            case FieldValue::Null:
                return api_->bind_null(stmt, i);
            case FieldValue::Integer:
                return api_->bind_int64(stmt, i, v.integer);
            case FieldValue::Float:
                // The application reads DATE and DATETIME columns as text.
                if (IsDateTimeKind(bound.target)) {
                    const std::string text = DateTimeTextFor(v.number, bound.target);
                    return api_->bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                }
                return api_->bind_double(stmt, i, v.number);
            case FieldValue::Text:
                return api_->bind_text(stmt, i, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
            case FieldValue::Bytes:
                // data() is never null, so an empty value binds as an empty blob, not as NULL.
                return api_->bind_blob64(stmt, i, v.text.data(), v.text.size(), SQLITE_STATIC);
        }
        return SQLITE_MISUSE;
    }

    Api api_;
    sqlite3* db_;
    std::string sql_;
    const char* tail_ = nullptr;
    PreparedHandle first_;
    std::vector<std::size_t> firstNumbers_;  // filled at the first Bind
    std::vector<BoundValue> values_;
};

// How many virtual-machine steps SQLite runs between two looks at the
// interruption flag: a few microseconds' work.
constexpr int kInterruptionCheckSteps = 10000;

int StopWhenInterrupted(void*) { return Interrupted() ? 1 : 0; }

class SqliteConnection : public DriverConnection {
public:
    explicit SqliteConnection(const TZConnection& settings)
        : api_(AcquireClientApi<SqliteApi>(settings.LibraryLocation, DriverKind::Sqlite)),
          fileName_(*api_, settings.Database) {
        // No mutex of SQLite's own: a connection of this layer is used by
        // one thread at a time, and a table copy would otherwise take and
        // release the connection's lock for every value it binds.
        const int rc = api_->open_v2(fileName_.Text(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, fileName_.Vfs());
        if (rc != SQLITE_OK) {
            const std::string message = db_ != nullptr ? api_->errmsg(db_) : "out of memory";
            const int code = db_ != nullptr ? api_->extended_errcode(db_) : rc;
            api_->close_v2(db_);
            throw EDatabaseError(message + " (" + settings.Database + ")", code);
        }
        // An interrupted run stops within the statement it is running.
        api_->progress_handler(db_, kInterruptionCheckSteps, StopWhenInterrupted, nullptr);
    }
    // close_v2 defers the close until the last statement is finalized, so
    // the order in which queries and connection go does not matter.
    ~SqliteConnection() override { api_->close_v2(db_); }

    PlaceholderStyle Placeholders() const override { return PlaceholderStyle::NumberedQuestion; }

    std::unique_ptr<DriverStatement> Prepare(const std::string& sql, int) override {
        return std::make_unique<SqliteStatement>(api_, db_, sql);
    }

    std::vector<std::string> PrimaryKeyColumns(std::string_view, std::string_view tableName) override {
        SqliteStatement statement(api_, db_, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk");
        return ReadKeyColumns(statement, tableName);
    }

private:
    Api api_;
    SqliteFileName fileName_;  // holds what SQLite names the file's companions by
    sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<DriverConnection> OpenSqliteConnection(const TZConnection& settings) {
    return std::make_unique<SqliteConnection>(settings);
}

}  // namespace tunox
