#include "dbaccess/drivers/mysql_driver.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <optional>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/drivers/client_api.h"
#include "dbaccess/drivers/driver_timeouts.h"
#include "dbaccess/drivers/key_columns.h"
#include "dbaccess/drivers/mysql_api.h"
#include "dbaccess/drivers/mysql_column_kind.h"
#include "dbaccess/drivers/mysql_login.h"
#include "dbaccess/drivers/mysql_session_settings.h"
#include "dbaccess/drivers/mysql_time_value.h"
#include "dbaccess/drivers/sql_text.h"
#include "dbaccess/drivers/streaming_result.h"
#include "dbaccess/drivers/value_text.h"
#include "dbaccess/sql_parameters.h"
#include "util/text.h"

namespace tunox {

namespace {

// An error of the client library or the server as reported: its text and
// number ("Query execution was interrupted (error 1317)").
std::string ErrorText(unsigned int number, const char* text) {
    std::string message = text != nullptr ? text : "";
    if (number == 0) return message.empty() ? "The client library reported an error without a reason" : message;
    if (message.empty()) return "Error " + std::to_string(number);
    return message + " (error " + std::to_string(number) + ")";
}

// The limit under which a call to the server runs, so that a failure can
// say that the limit ended it: the client library reports a read that ran
// out of time as a lost connection (error 2013), like any other.
struct ServerWait {
    std::chrono::steady_clock::time_point start;
    unsigned int seconds = 0;  // 0: no limit
    const char* property = "";
};

// The server connection, shared by the connection object, its statements
// and their results. The protocol carries one command at a time: the
// result still arriving is read ahead (MakeReady) before another is sent.
struct MySession : StreamingSession {
    explicit MySession(const TZConnection& settings) : login(settings) {}

    std::shared_ptr<const MysqlApi> api;
    MysqlLogin login;
    MYSQL* mysql = nullptr;
    unsigned long threadId = 0;  // the server's id of this connection, for KILL QUERY
    unsigned int readTimeout = kDefaultInactivityTimeoutSeconds;
    ServerWait wait;

    ~MySession() {
        if (mysql != nullptr) api->close(mysql);
    }
    void StartWait(unsigned int seconds, const char* property) {
        wait = {std::chrono::steady_clock::now(), seconds, property};
    }
    // Every statement call waits under the read timeout.
    void StartReading() { StartWait(readTimeout, "read_timeout"); }
    // The connection's last error, with its number as the code.
    EDatabaseError ConnectionError() const { return Error(api->errnum(mysql), api->error(mysql)); }
    // The client library notes some errors of a statement on the connection
    // alone: a server error or a lost connection while its rows stream in.
    EDatabaseError StatementError(MYSQL_STMT* stmt) const {
        if (const unsigned int number = api->stmt_errno(stmt); number != 0) return Error(number, api->stmt_error(stmt));
        return ConnectionError();
    }
    // An error as reported; a lost connection once the wait's limit has
    // passed is named as the limit, wherever the library noted it.
    EDatabaseError Error(unsigned int number, const char* text) const {
        std::string message = ErrorText(number, text);
        constexpr unsigned int kServerLost = 2013;  // CR_SERVER_LOST
        if (number == kServerLost && wait.seconds > 0 &&
            std::chrono::steady_clock::now() - wait.start >= std::chrono::seconds(wait.seconds))
            message = InactivityTimeoutMessage(static_cast<int>(wait.seconds), wait.property) + "; " + message;
        return EDatabaseError(message, static_cast<int>(number));
    }
    [[noreturn]] void Fail() const { throw ConnectionError(); }
};

using Session = std::shared_ptr<MySession>;

// MYSQL_TIME with room to spare: libmysqlclient 8 appends a member to it.
struct TimeBuffer {
    MYSQL_TIME time;
    char spare[32];
};

// How each result column is fetched in the binary protocol.
enum class Fetched { Integer, Unsigned, Bits, Double, Time, Text, Bytes };

struct ColumnBuffer {
    Fetched fetched = Fetched::Text;
    std::string name, table;  // for the message about a value that cannot be held
    MysqlTimeColumn timeColumn;
    std::int64_t integer = 0;
    double number = 0;
    TimeBuffer time{};
    std::vector<char> bytes;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
};

class MyResult : public StreamingResult {
public:
    MyResult(const Session& session, MYSQL_STMT* stmt) : StreamingResult(session), session_(session), stmt_(stmt) {
        const MysqlApi& api = *session_->api;
        metadata_ = api.stmt_result_metadata(stmt_);
        if (metadata_ == nullptr) {
            End();  // a statement without a result
            api.stmt_free_result(stmt_);
            return;
        }
        const unsigned int count = api.num_fields(metadata_);
        const MYSQL_FIELD* fields = api.fetch_fields(metadata_);
        buffers_.resize(count);
        binds_.assign(count, MYSQL_BIND{});
        for (unsigned int i = 0; i < count; ++i) {
            const MYSQL_FIELD& field = fields[i];
            columns_.push_back({std::string(field.name, field.name_length),
                                MysqlColumnKind(field.type, field.flags, field.charsetnr)});
            buffers_[i].name = columns_.back().name;
            buffers_[i].table.assign(field.org_table != nullptr ? field.org_table : "", field.org_table_length);
            SetUpColumn(field, columns_.back().type, buffers_[i], binds_[i]);
        }
        if (api.stmt_bind_result(stmt_, binds_.data()) != 0) Fail();
        StartStreaming();
    }

    ~MyResult() override { GiveUp(); }

private:
    static void SetUpColumn(const MYSQL_FIELD& field, TFieldType kind, ColumnBuffer& b, MYSQL_BIND& bind) {
        bind.length = &b.length;
        bind.is_null = &b.isNull;
        bind.error = &b.error;
        switch (field.type) {
            case MYSQL_TYPE_TINY:
            case MYSQL_TYPE_SHORT:
            case MYSQL_TYPE_INT24:
            case MYSQL_TYPE_LONG:
            case MYSQL_TYPE_LONGLONG:
            case MYSQL_TYPE_YEAR:
                b.fetched = (field.flags & UNSIGNED_FLAG) != 0 && field.type == MYSQL_TYPE_LONGLONG ? Fetched::Unsigned
                                                                                                    : Fetched::Integer;
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                bind.buffer = &b.integer;
                bind.is_unsigned = (field.flags & UNSIGNED_FLAG) != 0;
                return;
            case MYSQL_TYPE_FLOAT:
            case MYSQL_TYPE_DOUBLE:
                b.fetched = Fetched::Double;
                bind.buffer_type = MYSQL_TYPE_DOUBLE;
                bind.buffer = &b.number;
                return;
            case MYSQL_TYPE_DATE:
            case MYSQL_TYPE_NEWDATE:
            case MYSQL_TYPE_DATETIME:
            case MYSQL_TYPE_TIMESTAMP:
            case MYSQL_TYPE_TIME:
                b.fetched = Fetched::Time;
                b.timeColumn.timeOnly = field.type == MYSQL_TYPE_TIME;
                b.timeColumn.dateOnly = field.type == MYSQL_TYPE_DATE || field.type == MYSQL_TYPE_NEWDATE;
                b.timeColumn.decimals = field.decimals;
                bind.buffer_type = b.timeColumn.timeOnly ? MYSQL_TYPE_TIME : MYSQL_TYPE_DATETIME;
                bind.buffer = &b.time.time;
                bind.buffer_length = sizeof b.time;
                return;
            default:
                b.fetched = field.type == MYSQL_TYPE_BIT        ? Fetched::Bits
                            : kind == ftBlob || kind == ftBytes ? Fetched::Bytes
                                                                : Fetched::Text;
                // Holds short values; a longer one is fetched again into
                // its field. Bits and decimals always fit.
                b.bytes.resize(256);
                bind.buffer_type = MYSQL_TYPE_STRING;
                bind.buffer = b.bytes.data();
                bind.buffer_length = b.bytes.size();
                return;
        }
    }

    bool ReadFromServer(std::span<FieldValue* const> row) override {
        const MysqlApi& api = *session_->api;
        session_->StartReading();
        const int rc = api.stmt_fetch(stmt_);
        if (rc == MYSQL_NO_DATA) {
            Finish();
            return false;
        }
        if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) {
            const EDatabaseError failure = session_->StatementError(stmt_);
            Finish();
            throw failure;
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            ColumnBuffer& b = buffers_[i];
            FieldValue& value = *row[i];
            if (b.isNull) {
                value.SetNull();
                continue;
            }
            // A value the library could not put into its buffer unchanged;
            // texts and bytes longer than theirs are fetched again below.
            if (b.error != 0 && b.fetched != Fetched::Text && b.fetched != Fetched::Bytes)
                FailValue(b, "A value", "cannot be read without change");
            switch (b.fetched) {
                case Fetched::Integer:
                    value.SetInteger(b.integer);
                    break;
                case Fetched::Unsigned:
                    SetUnsigned(b, static_cast<std::uint64_t>(b.integer), value);
                    break;
                case Fetched::Bits: {
                    // Big-endian bytes, at most eight (BIT(64)).
                    std::uint64_t bits = 0;
                    for (std::size_t k = 0; k < b.length && k < b.bytes.size(); ++k)
                        bits = bits << 8 | static_cast<unsigned char>(b.bytes[k]);
                    SetUnsigned(b, bits, value);
                    break;
                }
                case Fetched::Double:
                    value.SetFloat(b.number);
                    break;
                case Fetched::Time:
                    ReadMysqlTime(b.time.time, b.timeColumn, value);
                    break;
                case Fetched::Text:
                case Fetched::Bytes:
                    if (b.length > b.bytes.size()) {
                        // A long value is fetched straight into the field,
                        // so that it is held once besides the client
                        // library's copy; the column buffer stays small.
                        value.kind = b.fetched == Fetched::Bytes ? FieldValue::Bytes : FieldValue::Text;
                        value.text.resize(b.length);
                        MYSQL_BIND bind = binds_[i];
                        bind.buffer = value.text.data();
                        bind.buffer_length = b.length;
                        if (api.stmt_fetch_column(stmt_, &bind, static_cast<unsigned int>(i), 0) != 0) Fail();
                        break;
                    }
                    const std::string_view data(b.bytes.data(), b.length);
                    if (b.fetched == Fetched::Bytes)
                        value.SetBytes(data);
                    else
                        value.SetText(data);
                    break;
            }
        }
        return true;
    }

    // An unsigned value above the largest signed 64-bit integer has no
    // exact form in a field; it stops the read rather than turning negative.
    void SetUnsigned(const ColumnBuffer& b, std::uint64_t number, FieldValue& value) {
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            FailValue(b, "Value " + std::to_string(number), "is out of the 64-bit range");
        value.SetInteger(static_cast<std::int64_t>(number));
    }

    // A failure of one value ends the read of the whole result.
    [[noreturn]] void FailValue(const ColumnBuffer& b, const std::string& value, const char* problem) {
        GiveUp();
        throw EDatabaseError(value + " of field \"" + b.name + "\" of table \"" + b.table + "\" " + problem);
    }

    // Ends the result before its last row. The server would go on sending
    // the rest of the table, which the client library reads to the end
    // before the connection takes another command: a large table would
    // hold a stopped run for as long as reading it takes. The statement is
    // cancelled on the server instead, and only what is already under way
    // is read. When the cancel cannot be sent, the rest of the rows are
    // read off; the connection stays usable either way.
    void GiveUp() noexcept {
        if (!Ended()) WithoutThrowing([this] { KillQuery(*session_->api, session_->login, session_->threadId); });
        Finish();
    }

    void Finish() {
        if (metadata_ != nullptr) session_->api->free_result(metadata_);
        metadata_ = nullptr;
        if (!Ended()) session_->api->stmt_free_result(stmt_);
        End();
    }

    // A failure of the client library while the rest of the rows still come.
    [[noreturn]] void Fail() {
        const EDatabaseError failure = session_->StatementError(stmt_);
        GiveUp();
        throw failure;
    }

    Session session_;
    MYSQL_STMT* stmt_;
    MYSQL_RES* metadata_ = nullptr;
    std::vector<ColumnBuffer> buffers_;
    std::vector<MYSQL_BIND> binds_;
};

// A value as an SQL literal, escaped by the client library itself, which
// knows the connection's character set and the server's quoting rules.
std::string MysqlLiteral(const MySession& session, const BoundValue& bound) {
    const auto quoted = [&session](const std::string& text) {
        std::string escaped(text.size() * 2 + 1, '\0');
        const unsigned long length =
            session.api->real_escape_string(session.mysql, escaped.data(), text.data(), text.size());
        escaped.resize(length);
        return "'" + escaped + "'";
    };
    const FieldValue& v = *bound.value;
    switch (v.kind) {
        case FieldValue::Null:
            return "NULL";
        case FieldValue::Integer:
            return std::to_string(v.integer);
        case FieldValue::Float:
            if (!IsDateTimeKind(bound.target)) return ExactFloatText(v.number);
            return quoted(DateTimeTextFor(v.number, bound.target));
        case FieldValue::Text:
            return quoted(v.text);
        case FieldValue::Bytes:
            return "X'" + HexDigits(v.text) + "'";
    }
    return "NULL";
}

// A statement: prepared on the server when it has parameters or returns
// rows; a statement without either runs as plain text (BEGIN, PRAGMA-like
// SET, DDL), which the server accepts for every kind of statement.
class MyStatement : public DriverStatement {
public:
    MyStatement(Session session, std::string sql, int parameterCount)
        : session_(std::move(session)), sql_(std::move(sql)), parameterCount_(parameterCount) {}
    // A statement that takes no placeholders: Bind writes its values into
    // its text as literals, which makes the text whole.
    MyStatement(Session session, const ParsedStatement& literalText)
        : session_(std::move(session)), literalText_(literalText), parameterCount_(0) {}

    ~MyStatement() override {
        if (stmt_ == nullptr) return;
        // A result of this statement that is still streaming is read ahead
        // (its failure kept for its reader) before the statement goes.
        // Only memory for the rows read ahead can fail; the statement goes all the same.
        try {
            session_->MakeReady();
        } catch (...) {
        }
        session_->api->stmt_close(stmt_);
    }

    void Bind(std::span<const BoundValue> values) override {
        if (!literalText_) return values_.assign(values.begin(), values.end());
        const MySession& session = *session_;
        sql_ = RenderWithLiterals(*literalText_, values,
                                  [&session](const BoundValue& value) { return MysqlLiteral(session, value); });
    }

    std::int64_t Execute() override {
        const MysqlApi& api = *session_->api;
        session_->MakeReady();
        session_->StartReading();
        if (parameterCount_ == 0 && stmt_ == nullptr) return ExecuteText();
        PrepareOnServer();
        BindParameters();
        if (api.stmt_execute(stmt_) != 0) FailStatement();
        const auto rows = static_cast<std::int64_t>(api.stmt_affected_rows(stmt_));
        api.stmt_free_result(stmt_);
        return rows;
    }

    std::unique_ptr<DriverResult> Open() override {
        const MysqlApi& api = *session_->api;
        session_->MakeReady();
        session_->StartReading();
        PrepareOnServer();
        BindParameters();
        if (api.stmt_execute(stmt_) != 0) FailStatement();
        return std::make_unique<MyResult>(session_, stmt_);
    }

private:
    std::int64_t ExecuteText() {
        const MysqlApi& api = *session_->api;
        MYSQL* mysql = session_->mysql;
        if (api.real_query(mysql, sql_.data(), sql_.size()) != 0) session_->Fail();
        std::int64_t rows = 0;
        // Rows that a statement returns anyway are read and dropped.
        for (;;) {
            if (MYSQL_RES* result = api.store_result(mysql))
                api.free_result(result);
            else if (api.errnum(mysql) != 0)
                session_->Fail();  // rows came, but could not be read
            else
                rows = static_cast<std::int64_t>(api.affected_rows(mysql));
            const int next = api.next_result(mysql);
            if (next > 0) session_->Fail();
            if (next != 0) break;
        }
        return rows;
    }

    void PrepareOnServer() {
        if (stmt_ != nullptr) return;
        const MysqlApi& api = *session_->api;
        stmt_ = api.stmt_init(session_->mysql);
        if (stmt_ == nullptr) session_->Fail();
        if (api.stmt_prepare(stmt_, sql_.data(), sql_.size()) != 0) FailStatement();
        if (api.stmt_param_count(stmt_) != static_cast<unsigned long>(parameterCount_))
            throw EDatabaseError("The statement has " + std::to_string(api.stmt_param_count(stmt_)) + " parameters, " +
                                 std::to_string(parameterCount_) + " were given");
    }

    void BindParameters() {
        if (parameterCount_ == 0) return;
        const std::size_t n = values_.size();
        binds_.assign(n, MYSQL_BIND{});
        integers_.resize(n);
        numbers_.resize(n);
        texts_.resize(n);
        lengths_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const FieldValue& v = *values_[i].value;
            MYSQL_BIND& bind = binds_[i];
            switch (v.kind) {
                case FieldValue::Null:
                    bind.buffer_type = MYSQL_TYPE_NULL;
                    break;
                case FieldValue::Integer:
                    integers_[i] = v.integer;
                    bind.buffer_type = MYSQL_TYPE_LONGLONG;
                    bind.buffer = &integers_[i];
                    break;
                case FieldValue::Float:
                    if (IsDateTimeKind(values_[i].target)) {
                        texts_[i] = DateTimeTextFor(v.number, values_[i].target);
                        SetBuffer(bind, MYSQL_TYPE_STRING, texts_[i], i);
                    } else {
                        numbers_[i] = v.number;
                        bind.buffer_type = MYSQL_TYPE_DOUBLE;
                        bind.buffer = &numbers_[i];
                    }
                    break;
                case FieldValue::Text:
                    SetBuffer(bind, MYSQL_TYPE_STRING, v.text, i);
                    break;
                case FieldValue::Bytes:
                    SetBuffer(bind, MYSQL_TYPE_BLOB, v.text, i);
                    break;
            }
        }
        if (session_->api->stmt_bind_param(stmt_, binds_.data()) != 0) FailStatement();
    }

    void SetBuffer(MYSQL_BIND& bind, enum_field_types type, const std::string& data, std::size_t i) {
        bind.buffer_type = type;
        bind.buffer = const_cast<char*>(data.data());
        lengths_[i] = data.size();
        bind.buffer_length = data.size();
        bind.length = &lengths_[i];
    }

    [[noreturn]] void FailStatement() const { throw session_->StatementError(stmt_); }

    Session session_;
    std::string sql_;
    std::optional<ParsedStatement> literalText_;
    int parameterCount_;
    MYSQL_STMT* stmt_ = nullptr;
    std::vector<BoundValue> values_;
    std::vector<MYSQL_BIND> binds_;
    std::vector<long long> integers_;
    std::vector<double> numbers_;
    std::vector<std::string> texts_;
    std::vector<unsigned long> lengths_;
};

class MyConnection : public DriverConnection {
public:
    explicit MyConnection(const TZConnection& settings) : session_(std::make_shared<MySession>(settings)) {
        session_->api = AcquireClientApi<MysqlApi>(settings.LibraryLocation, DriverKind::MySql);
        const MysqlApi& api = *session_->api;
        session_->mysql = api.init(nullptr);
        if (session_->mysql == nullptr)
            throw EDatabaseError("The MySQL client library could not allocate a connection");
        session_->readTimeout = session_->login.readTimeout;
        session_->StartWait(session_->login.connectTimeout, "connect_timeout");
        if (!session_->login.Connect(api, session_->mysql, true)) session_->Fail();
        session_->threadId = api.thread_id(session_->mysql);
        // After the server's init_connect, which has run by now.
        session_->StartReading();
        const std::string fixed = MysqlSessionSettings(ServerVersion());
        if (api.real_query(session_->mysql, fixed.data(), fixed.size()) != 0) session_->Fail();
    }

    PlaceholderStyle Placeholders() const override { return PlaceholderStyle::Question; }
    std::string ServerVersion() const override {
        const char* version = session_->api->get_server_info(session_->mysql);
        return version != nullptr ? version : "";
    }
    bool BackslashEscapesInStrings() const override { return true; }
    std::string DefaultValuesClause() const override { return " () VALUES ()"; }

    std::unique_ptr<DriverStatement> Prepare(const std::string& sql, int parameterCount) override {
        return std::make_unique<MyStatement>(session_, sql, parameterCount);
    }

    // The pattern of SHOW ... LIKE must be a literal in MySQL's grammar:
    // there the values are written into the text when they are bound.
    std::unique_ptr<DriverStatement> PrepareParsed(const ParsedStatement& statement) override {
        const std::string start = UpperCaseAscii(Trim(std::string_view(statement.pieces.front()).substr(0, 16)));
        if (!StartsWith(start, "SHOW")) return DriverConnection::PrepareParsed(statement);
        return std::make_unique<MyStatement>(session_, statement);
    }

    std::string QuoteIdentifier(std::string_view name) const override { return QuotedIdentifier(name, '`', '`'); }

    std::vector<std::string> PrimaryKeyColumns(std::string_view, std::string_view tableName) override {
        MyStatement statement(session_,
                              "SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = ? AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY "
                              "ORDINAL_POSITION",
                              1);
        return ReadKeyColumns(statement, tableName);
    }

private:
    Session session_;
};

}  // namespace

std::unique_ptr<DriverConnection> OpenMysqlConnection(const TZConnection& settings) {
    return std::make_unique<MyConnection>(settings);
}

}  // namespace tunox
