#include "dbaccess/drivers/freetds_driver.h"

#include <array>
#include <cstring>
#include <optional>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/drivers/client_api.h"
#include "dbaccess/drivers/driver_timeouts.h"
#include "dbaccess/drivers/freetds_api.h"
#include "dbaccess/drivers/freetds_values.h"
#include "dbaccess/drivers/key_columns.h"
#include "dbaccess/drivers/sql_text.h"
#include "dbaccess/drivers/streaming_result.h"
#include "dbaccess/sql_parameters.h"
#include "util/guid.h"
#include "util/scoped_environment_variable.h"
#include "util/text.h"

namespace tunox {

namespace {

// The server connection, shared by the connection object, its statements
// and their results. The result still arriving is read ahead (MakeReady)
// before another command is sent.
struct TdsSession : StreamingSession {
    std::shared_ptr<const FreeTdsApi> api;
    DBPROCESS* process = nullptr;
    TdsMessages messages;

    ~TdsSession() {
        if (process != nullptr) api->close(process);
    }
    [[noreturn]] void Fail(const char* fallback) {
        EDatabaseError failure = messages.lastError.empty()
                                     ? EDatabaseError(fallback)
                                     : EDatabaseError(messages.lastError, messages.lastErrorNumber);
        messages.Clear();
        throw failure;
    }
    // A statement may fail without any DB-Library call returning FAIL
    // (an error after rows were sent): the server's message decides.
    void FailOnServerError() {
        if (!messages.lastError.empty()) Fail("The statement failed");
    }
    // Reads the rows of the current result and drops them; false when the
    // reading failed. Only a row goes on: on a dead connection dbnextrow
    // answers FAIL to every call, never NO_MORE_ROWS.
    bool DropRows() {
        STATUS status;
        while ((status = api->nextrow(process)) == REG_ROW || status > 0) {
        }
        return status != FAIL;
    }
    // Sends the statement; the caller then reads its results.
    void Send(const std::string& sql) {
        MakeReady();
        messages.Clear();
        if (api->cmd(process, sql.c_str()) == FAIL || api->sqlexec(process) == FAIL)
            Fail("The statement could not be sent");
    }
};

using Session = std::shared_ptr<TdsSession>;

class TdsResult : public StreamingResult {
public:
    explicit TdsResult(const Session& session) : StreamingResult(session), session_(session) {
        const FreeTdsApi& api = *session_->api;
        DBPROCESS* process = session_->process;
        // The first result that has columns; statements before it (SET ...) have none.
        for (;;) {
            const RETCODE rc = api.results(process);
            if (rc == FAIL) session_->Fail("The statement failed");
            if (rc == NO_MORE_RESULTS) {
                End();
                session_->FailOnServerError();
                return;
            }
            if (api.numcols(process) > 0) break;
            session_->FailOnServerError();
        }
        const int count = api.numcols(process);
        for (int i = 1; i <= count; ++i) {
            const int type = api.coltype(process, i);
            types_.push_back(type);
            columns_.push_back({api.colname(process, i), TdsColumnKind(type, api.collen(process, i))});
        }
        StartStreaming();
    }

    ~TdsResult() override {
        if (!Ended()) {
            // DB-Library's cancel waits for the server's acknowledgement, so
            // the connection is clean for the next command.
            session_->api->cancel(session_->process);
            End();
        }
    }

private:
    bool ReadFromServer(std::span<FieldValue* const> row) override {
        const FreeTdsApi& api = *session_->api;
        DBPROCESS* process = session_->process;
        const STATUS status = api.nextrow(process);
        if (status == NO_MORE_ROWS) {
            // An error in the middle of a result (a value that the server
            // cannot send) ends the rows just like their real end: only the
            // server's message, or a missing row count, tells them apart.
            const bool complete = api.count(process) >= 0;
            // Later results of the batch are read and dropped; their errors count too.
            RETCODE rc;
            while ((rc = api.results(process)) == SUCCEED)
                if (!session_->DropRows()) {
                    rc = FAIL;
                    break;
                }
            End();
            if (rc == FAIL) session_->Fail("The statement failed");
            session_->FailOnServerError();
            if (!complete) session_->Fail("The server ended the result without its row count: rows may be missing");
            return false;
        }
        if (status == FAIL) {
            End();
            session_->Fail("Reading a row failed");
        }
        for (std::size_t i = 0; i < row.size(); ++i) ReadColumn(static_cast<int>(i) + 1, types_[i], *row[i]);
        return true;
    }

    void ReadColumn(int column, int type, FieldValue& value) {
        const FreeTdsApi& api = *session_->api;
        DBPROCESS* process = session_->process;
        const BYTE* data = api.data(process, column);
        const DBINT length = api.datlen(process, column);
        if (data == nullptr) return value.SetNull();
        const TFieldType kind = columns_[static_cast<std::size_t>(column - 1)].type;
        // Length 0 is an empty value; checked before any dbconvert, which pads with blanks.
        if (length == 0) return kind == ftBlob || kind == ftBytes ? value.SetBytes({}) : value.SetText({});
        const auto* bytes = reinterpret_cast<const char*>(data);
        switch (type) {
            case SYBINT1:
                return value.SetInteger(*reinterpret_cast<const std::uint8_t*>(data));
            case SYBBIT:
            case SYBBITN:
                return value.SetInteger(data[0] != 0 ? 1 : 0);
            case SYBINT2:
            case SYBINT4:
            case SYBINT8:
            case SYBINTN:
                return value.SetInteger(SignedOf(data, length));
            case SYBFLT8:
            case SYBFLTN:
            case SYBREAL:
                // The value's own bytes, never a text form.
                if (length == 8) {
                    double number;
                    std::memcpy(&number, data, 8);
                    return value.SetFloat(number);
                } else {
                    float number;
                    std::memcpy(&number, data, 4);
                    return value.SetFloat(number);
                }
            case SYBNUMERIC:
            case SYBDECIMAL:
            case SYBMONEY:
            case SYBMONEY4:
            case SYBMONEYN: {
                DBFLT8 number = 0;
                if (api.convert(process, type, data, length, SYBFLT8, reinterpret_cast<BYTE*>(&number), -1) == -1)
                    session_->Fail("A number could not be converted");
                return value.SetFloat(number);
            }
            case SYBDATETIME:
            case SYBDATETIMN:
                if (length == 4) return ReadSmallDateTime(data, value);
                return ReadDateTime(data, value);
            case SYBDATETIME4:
                return ReadSmallDateTime(data, value);
            case SYBMSDATE:
            case SYBMSTIME:
            case SYBMSDATETIME2:
            case SYBMSDATETIMEOFFSET:
                return ReadDateTimeAll(type, data, value);
            case kTdsUniqueIdentifier: {
                if (length != 16) session_->Fail("A uniqueidentifier that is not 16 bytes long");
                std::array<std::uint8_t, 16> guid{};
                std::memcpy(guid.data(), data, guid.size());
                return value.SetText(GuidTextOfWindowsBytes(guid));
            }
            default:
                if (kind == ftBlob || kind == ftBytes) return value.SetBytes({bytes, static_cast<std::size_t>(length)});
                return value.SetText({bytes, static_cast<std::size_t>(length)});
        }
    }

    static std::int64_t SignedOf(const BYTE* data, DBINT length) {
        switch (length) {
            case 1:
                return *reinterpret_cast<const std::uint8_t*>(data);
            case 2: {
                std::int16_t v;
                std::memcpy(&v, data, 2);
                return v;
            }
            case 4: {
                std::int32_t v;
                std::memcpy(&v, data, 4);
                return v;
            }
            default: {
                std::int64_t v;
                std::memcpy(&v, data, 8);
                return v;
            }
        }
    }

    static void ReadDateTime(const BYTE* data, FieldValue& value) {
        DBDATETIME raw;
        std::memcpy(&raw, data, sizeof raw);
        // dttime counts 1/300 seconds.
        const std::int64_t ms = (static_cast<std::int64_t>(static_cast<std::uint32_t>(raw.dttime)) * 10 + 1) / 3;
        value.SetFloat(TdsDateTimeNumber(raw.dtdays, ms));
    }

    static void ReadSmallDateTime(const BYTE* data, FieldValue& value) {
        DBDATETIME4 raw;
        std::memcpy(&raw, data, sizeof raw);
        value.SetFloat(TdsDateTimeNumber(raw.days, std::int64_t{raw.minutes} * 60'000));
    }

    static void ReadDateTimeAll(int type, const BYTE* data, FieldValue& value) {
        DBDATETIMEALL raw;
        std::memcpy(&raw, data, sizeof raw);
        // time counts 100 ns units; rounded to the millisecond.
        const std::int64_t ms = static_cast<std::int64_t>((raw.time + 5'000) / 10'000);
        if (type == SYBMSTIME) return value.SetFloat(static_cast<double>(ms) / 86'400'000.0);
        // A datetimeoffset arrives as its UTC date and time (and the offset
        // it was written with): an instant, stored as the run's local time.
        if (type == SYBMSDATETIMEOFFSET) return value.SetFloat(TdsUtcDateTimeNumber(raw.date, ms));
        value.SetFloat(TdsDateTimeNumber(raw.date, type == SYBMSDATE ? 0 : ms));
    }

    Session session_;
    std::vector<int> types_;
};

// DB-Library binds nothing: Bind writes the values into the statement's
// text, each as a correctly escaped literal, and only here.
class TdsStatement : public DriverStatement {
public:
    TdsStatement(Session session, std::string sql) : session_(std::move(session)), sql_(std::move(sql)) {
        text_.pieces.push_back(sql_);
    }
    // The text is whole once its values are bound.
    TdsStatement(Session session, ParsedStatement text) : session_(std::move(session)), text_(std::move(text)) {}

    void Bind(std::span<const BoundValue> values) override { sql_ = RenderWithLiterals(text_, values, TdsLiteral); }

    std::int64_t Execute() override {
        const FreeTdsApi& api = *session_->api;
        DBPROCESS* process = session_->process;
        session_->Send(sql_);
        std::int64_t rows = 0;
        for (;;) {
            const RETCODE rc = api.results(process);
            if (rc == NO_MORE_RESULTS) break;
            if (rc == FAIL) session_->Fail("The statement failed");
            if (!session_->DropRows()) session_->Fail("Reading a row failed");
            const DBINT count = api.count(process);
            if (count >= 0) rows = count;
        }
        session_->FailOnServerError();
        return rows;
    }

    std::unique_ptr<DriverResult> Open() override {
        session_->Send(sql_);
        return std::make_unique<TdsResult>(session_);
    }

private:
    Session session_;
    std::string sql_;
    ParsedStatement text_;  // the text around the values
};

// The TDS protocol version a "tds_version" property names, e.g. "7.4".
int TdsVersionOf(const std::string& text) {
    const std::string v = Trim(text);
    if (v == "7.0") return DBVERSION_70;
    if (v == "7.1") return DBVERSION_71;
    if (v == "7.2") return DBVERSION_72;
    if (v == "7.3") return DBVERSION_73;
    if (v == "7.4") return DBVERSION_74;
    return DBVERSION_UNKNOWN;
}

// A LOGINREC, freed by the destructor.
class Login {
public:
    explicit Login(const FreeTdsApi& api) : api_(api), login_(api.login()) {
        if (login_ == nullptr) throw EDatabaseError("DB-Library could not allocate a login record");
    }
    ~Login() { api_.loginfree(login_); }
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;
    LOGINREC* get() const { return login_; }
    // False when the record cannot carry the value: DB-Library refuses one
    // of more than 128 bytes, and the login would go out without it.
    [[nodiscard]] bool Set(int which, const std::string& value) {
        return value.empty() || api_.setlname(login_, value.c_str(), which) == SUCCEED;
    }
    // A value that only the login can carry: the connect fails without it.
    void Require(int which, const std::string& value, const std::string& setting) {
        if (!Set(which, value))
            throw EDatabaseError(setting + " is longer than the 128 bytes that a DB-Library login can carry");
    }

private:
    const FreeTdsApi& api_;
    LOGINREC* login_;
};

class TdsConnection : public DriverConnection {
public:
    explicit TdsConnection(const TZConnection& settings) : session_(std::make_shared<TdsSession>()) {
        session_->api = AcquireClientApi<FreeTdsApi>(settings.LibraryLocation, DriverKind::DbLibrary);
        const FreeTdsApi& api = *session_->api;
        Login login(api);
        login.Require(DBSETUSER, settings.User, "User");
        login.Require(DBSETPWD, settings.Password, "Password");
        login.Require(DBSETAPP, "TunoxBackup", "The application name");
        // A database name may have 128 characters, up to 384 bytes in
        // UTF-8: one that the record cannot carry is selected once logged
        // in (the login meanwhile is in its default database, never read).
        const bool databaseInLogin = login.Set(DBSETDBNAME, settings.Database);
        const std::string codepage = LowerCaseAscii(settings.ClientCodepage);
        login.Require(DBSETCHARSET,
                      codepage.empty() || codepage == "utf8" || codepage == "utf-8" ? "UTF-8" : settings.ClientCodepage,
                      "ClientCodepage");
        // TDS 7.4 unless a property asks for another: SQL Server answers
        // with the highest version that it speaks itself. (A freetds.conf's
        // "tds version" does not change it; a TDSVER in the environment
        // does: FreeTDS's own rule.)
        int version = DBVERSION_74;
        for (int i = 0; i < settings.Properties.Count(); ++i) {
            const std::string name = LowerCaseAscii(Trim(settings.Properties.Name(i)));
            if (name == "tds_version" || name == "tdsversion" || name == "tds version") {
                const int asked = TdsVersionOf(settings.Properties.ValueFromIndex(i));
                if (asked != DBVERSION_UNKNOWN) version = asked;
            }
        }
        api.setlversion(login.get(), static_cast<BYTE>(version));
        // DB-Library waits for ever by default. Its login limit is one for
        // the whole process, so it is set for each connection as it opens.
        const int loginTimeout = TimeoutSeconds(settings.Properties, "login_timeout", kDefaultConnectTimeoutSeconds);
        api.setlogintime(loginTimeout);
        session_->messages.timeoutReason = InactivityTimeoutMessage(loginTimeout, "login_timeout");
        // FreeTDS reads "host:port" as the server when no freetds.conf entry has that name.
        const std::string host = settings.HostName.empty() ? "localhost" : settings.HostName;
        std::string server = host;
        if (settings.Port > 0) server += ":" + std::to_string(settings.Port);
        {
            // FreeTDS lets TDSHOST and TDSPORT in the environment replace
            // the host and port that it is given, and that a freetds.conf
            // entry gives: holding the connection's own values while it
            // opens, they make the server named here the one reached.
            const ScopedEnvironmentVariable tdsHost("TDSHOST", host);
            const ScopedEnvironmentVariable tdsPort(
                "TDSPORT", settings.Port > 0 ? std::optional(std::to_string(settings.Port)) : std::nullopt);
            SetOpeningConnectionMessages(&session_->messages);
            session_->process = api.open(login.get(), server.c_str(), 1);
            SetOpeningConnectionMessages(nullptr);
        }
        if (session_->process == nullptr) session_->Fail("The connection to the server failed");
        api.setuserdata(session_->process, reinterpret_cast<BYTE*>(&session_->messages));
        // The limit on the server's silence, for this connection alone (0: none).
        const int queryTimeout = TimeoutSeconds(settings.Properties, "query_timeout", kDefaultInactivityTimeoutSeconds);
        if (queryTimeout > 0 &&
            api.setopt(session_->process, DBSETTIME, std::to_string(queryTimeout).c_str(), 0) == FAIL)
            throw EDatabaseError("query_timeout could not be set");
        session_->messages.timeoutReason = InactivityTimeoutMessage(queryTimeout, "query_timeout");
        // The database that the login record could not carry; a name the
        // server does not know fails the connect with the server's reason.
        if (!databaseInLogin) TdsStatement(session_, "USE " + QuotedIdentifier(settings.Database, '[', ']')).Execute();
        // Large text and binary values would otherwise be cut at 4 KB or so.
        TdsStatement(session_, "SET TEXTSIZE 2147483647").Execute();
        // DB-Library sessions start with it off; the catalogue probe writes
        // table names in double quotes.
        TdsStatement(session_, "SET QUOTED_IDENTIFIER ON").Execute();
        // Row counts must come whatever the server's default user options:
        // an update is checked by its count, and a result without one is
        // taken as cut short.
        TdsStatement(session_, "SET NOCOUNT OFF").Execute();
    }

    PlaceholderStyle Placeholders() const override { return PlaceholderStyle::Literal; }

    std::unique_ptr<DriverStatement> Prepare(const std::string& sql, int) override {
        return std::make_unique<TdsStatement>(session_, sql);
    }
    std::unique_ptr<DriverStatement> PrepareParsed(const ParsedStatement& statement) override {
        return std::make_unique<TdsStatement>(session_, statement);
    }

    std::string QuoteIdentifier(std::string_view name) const override { return QuotedIdentifier(name, '[', ']'); }

    std::vector<std::string> PrimaryKeyColumns(std::string_view, std::string_view tableName) override {
        TdsStatement statement(session_,
                               ParsedStatement{{"SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS t "
                                                "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k ON k.CONSTRAINT_NAME = "
                                                "t.CONSTRAINT_NAME AND k.TABLE_SCHEMA = t.TABLE_SCHEMA AND "
                                                "k.TABLE_NAME = t.TABLE_NAME WHERE t.CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                                "AND t.TABLE_NAME = ",
                                                " ORDER BY k.ORDINAL_POSITION"},
                                               {"table"}});
        return ReadKeyColumns(statement, tableName);
    }

private:
    Session session_;
};

}  // namespace

std::unique_ptr<DriverConnection> OpenFreeTdsConnection(const TZConnection& settings) {
    return std::make_unique<TdsConnection>(settings);
}

}  // namespace tunox
