#include "dbaccess/drivers/postgresql_driver.h"

#include <cstdlib>
#include <set>
#include <utility>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/drivers/client_api.h"
#include "dbaccess/drivers/driver_timeouts.h"
#include "dbaccess/drivers/key_columns.h"
#include "dbaccess/drivers/postgresql_api.h"
#include "dbaccess/drivers/postgresql_binary_values.h"
#include "dbaccess/drivers/postgresql_session_settings.h"
#include "dbaccess/drivers/postgresql_values.h"
#include "dbaccess/drivers/socket_wait.h"
#include "dbaccess/drivers/streaming_result.h"
#include "dbaccess/drivers/value_text.h"
#include "util/text.h"

namespace tunox {

namespace {

std::string TrimMessage(const char* message) { return Trim(message != nullptr ? message : ""); }

// What a failure says when the connection is gone: that it is, and why.
std::string LostConnectionMessage(const std::string& reason) { return "Lost connection to the server: " + reason; }

// Whether the server ends the session with this error (a FATAL one:
// pg_terminate_backend, a shutdown), so that the connection is lost.
bool EndsTheSession(const PostgresApi& api, const PGresult* result) {
    const char* severity = api.resultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity == nullptr) severity = api.resultErrorField(result, PG_DIAG_SEVERITY);
    if (severity == nullptr) return false;
    const std::string_view level(severity);
    return level == "FATAL" || level == "PANIC";
}

// libpq has no limit on the server's silence of its own: this property,
// ours, sets it. libpq's own connect_timeout limits the connect.
constexpr const char* kReadTimeoutProperty = "read_timeout";

// One PGresult, cleared by the destructor.
class ResultHandle {
public:
    ResultHandle(const PostgresApi& api, PGresult* result) : api_(api), result_(result) {}
    ~ResultHandle() { api_.clear(result_); }
    ResultHandle(const ResultHandle&) = delete;
    ResultHandle& operator=(const ResultHandle&) = delete;
    PGresult* get() const { return result_; }
    void reset(PGresult* result) { api_.clear(std::exchange(result_, result)); }
    ExecStatusType Status() const { return api_.resultStatus(result_); }

private:
    const PostgresApi& api_;
    PGresult* result_;
};

// The server connection, shared by the connection object, its statements
// and their results, so it is closed only after the last of them is gone.
// libpq carries one command at a time: the result still arriving must be
// read ahead (MakeReady) before another command is sent.
//
// Every result is awaited here, on the connection's socket, never in a
// blocking libpq call: a server that sends nothing for `readTimeout`
// seconds fails the command. The connection is then given up (`lost`):
// what the server may still send belongs to nobody, so every later use of
// it fails at once with the same reason, and nothing waits on it again.
struct PgSession : StreamingSession {
    std::shared_ptr<const PostgresApi> api;
    PGconn* conn = nullptr;
    int statementCount = 0;
    int readTimeout = kDefaultInactivityTimeoutSeconds;
    std::string lost;

    ~PgSession() {
        if (conn != nullptr) api->finish(conn);
    }
    // Frees the connection for the next command, which fails at once when
    // the connection was given up.
    void MakeReady() {
        StreamingSession::MakeReady();
        if (!lost.empty()) throw EDatabaseError(lost);
    }
    // A failure that libpq reports on the connection. A connection that
    // libpq found broken (the server ended it, the network failed) is lost:
    // said so with libpq's reason, and given up.
    [[noreturn]] void FailConnection() {
        const std::string reason = TrimMessage(api->errorMessage(conn));
        if (api->status(conn) == CONNECTION_BAD) GiveUp(LostConnectionMessage(reason));
        throw EDatabaseError(reason);
    }

    // The failure that a result reports: the server's message and its
    // SQLSTATE. An error that ends the session, or one that libpq made of a
    // broken connection, gives the connection up.
    EDatabaseError Failure(const PGresult* result) {
        const char* state = api->resultErrorField(result, PG_DIAG_SQLSTATE);
        std::string message = TrimMessage(api->resultErrorMessage(result));
        if (EndsTheSession(*api, result) || api->status(conn) == CONNECTION_BAD)
            message = lost = LostConnectionMessage(message);
        return EDatabaseError(message, std::string(state != nullptr ? state : ""));
    }

    // The command's next result once libpq has it whole; null after its last.
    PGresult* NextResult() {
        if (!lost.empty()) throw EDatabaseError(lost);
        while (api->isBusy(conn)) {
            const SocketWait wait = WaitUntilReadable(api->socket(conn), readTimeout);
            if (wait == SocketWait::TimedOut) GiveUp(InactivityTimeoutMessage(readTimeout, kReadTimeoutProperty));
            if (wait == SocketWait::Failed || !api->consumeInput(conn)) {
                const std::string reason = TrimMessage(api->errorMessage(conn));
                // A broken connection is given up with libpq's reason as it
                // stands: asked for the result, libpq would wait on the
                // socket that it has closed and add a line of its own
                // ("invalid socket") to the reason.
                if (api->status(conn) == CONNECTION_BAD) GiveUp(LostConnectionMessage(reason));
                if (api->isBusy(conn)) GiveUp(reason);
            }
        }
        return api->getResult(conn);
    }

    // Runs a command just sent (`sent`: libpq's answer to sending it) to
    // its end and checks its last result, as PQexec would; the rows changed.
    std::int64_t Complete(int sent) {
        ResultHandle last(*api, nullptr);
        AwaitLast(sent, last);
        const char* rows = api->cmdTuples(last.get());
        return rows != nullptr && *rows != '\0' ? std::atoll(rows) : 0;
    }

    // The types of the result columns of the unnamed prepared statement.
    std::vector<PgOid> DescribeUnnamed() {
        ResultHandle description(*api, nullptr);
        AwaitLast(api->sendDescribePrepared(conn, ""), description);
        std::vector<PgOid> types(static_cast<std::size_t>(api->nfields(description.get())));
        for (std::size_t i = 0; i < types.size(); ++i) types[i] = api->ftype(description.get(), static_cast<int>(i));
        return types;
    }

    // Whether dates and timestamps can be read in binary: the server prints
    // them in the ISO style, whose text those outside the calendar keep.
    bool IsoDates() const {
        const char* style = api->parameterStatus(conn, "DateStyle");
        const char* integerTimes = api->parameterStatus(conn, "integer_datetimes");
        return style != nullptr && std::string_view(style).starts_with("ISO") && integerTimes != nullptr &&
               std::string_view(integerTimes) == "on";
    }

    std::int64_t Run(const char* sql) { return Complete(api->sendQuery(conn, sql)); }

    // For a command whose rows are no longer wanted: drops the results that
    // have already arrived and, unless the command's end was among them,
    // asks the server to cancel it (libpq's cancel request, sent on a
    // connection of its own), so that only what is on its way remains to
    // be read, however large the rest of the result. A command that the
    // server has meanwhile finished is not touched by the request: the
    // server ignores it while it waits for the next command, and PQcancel
    // returns only once the request has been delivered, before that
    // command is sent.
    void CancelUnlessEnded() {
        if (!lost.empty() || EndArrived()) return;
        PGcancel* cancel = api->getCancel(conn);
        if (cancel == nullptr) return;
        char error[256];
        // A request that fails leaves the rest of the result to be read off.
        api->cancel(cancel, error, sizeof error);
        api->freeCancel(cancel);
    }

private:
    // Takes what the server has sent without waiting; true when the
    // command has ended with it (every result taken, the last one null).
    bool EndArrived() {
        if (!api->consumeInput(conn)) return false;
        while (!api->isBusy(conn)) {
            PGresult* result = api->getResult(conn);
            if (result == nullptr) return true;
            api->clear(result);
        }
        return false;
    }

    // Awaits the end of a command just sent into `last`, its last result,
    // and checks that it succeeded.
    void AwaitLast(int sent, ResultHandle& last) {
        if (!sent) FailConnection();
        while (PGresult* next = NextResult()) {
            last.reset(next);
            // The server's reason; after it the connection only closes.
            if (EndsTheSession(*api, next)) break;
        }
        if (last.get() == nullptr) FailConnection();
        const ExecStatusType status = last.Status();
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw Failure(last.get());
    }

    [[noreturn]] void GiveUp(std::string reason) {
        lost = std::move(reason);
        throw EDatabaseError(lost);
    }
};

using Session = std::shared_ptr<PgSession>;

class PgResult : public StreamingResult {
public:
    // `binary`: the values arrive in the binary format (ReadsInBinary).
    PgResult(const Session& session, bool binary) : StreamingResult(session), session_(session), binary_(binary) {
        const PostgresApi& api = *session_->api;
        PGresult* first = session_->NextResult();
        if (first == nullptr) session_->FailConnection();
        const ExecStatusType status = api.resultStatus(first);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const EDatabaseError failure = session_->Failure(first);
            api.clear(first);
            Drain();
            throw failure;
        }
        const int count = api.nfields(first);
        for (int i = 0; i < count; ++i) {
            const PgOid type = api.ftype(first, i);
            types_.push_back(type);
            columns_.push_back({api.fname(first, i), PostgresColumnKind(type)});
        }
        pending_ = first;
        StartStreaming();
    }

    ~PgResult() override {
        if (pending_ != nullptr) session_->api->clear(pending_);
        // Closed before the end (the run stopped or failed, a question
        // answered by the first row): the server stops sending, and what is
        // on its way is read and dropped. A failure means the connection is
        // lost; its next command says so.
        if (!Ended())
            WithoutThrowing([this] {
                session_->CancelUnlessEnded();
                Drain();
            });
    }

private:
    bool ReadFromServer(std::span<FieldValue* const> row) override {
        const PostgresApi& api = *session_->api;
        PGresult* raw = std::exchange(pending_, nullptr);
        if (raw == nullptr) {
            try {
                raw = session_->NextResult();
            } catch (const EDatabaseError&) {
                End();
                throw;
            }
        }
        if (raw == nullptr) {
            Drain();
            return false;
        }
        ResultHandle result(api, raw);
        const ExecStatusType status = result.Status();
        if (status == PGRES_SINGLE_TUPLE) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int column = static_cast<int>(i);
                if (api.getisnull(raw, 0, column)) {
                    row[i]->SetNull();
                } else {
                    const std::string_view data(api.getvalue(raw, 0, column),
                                                static_cast<std::size_t>(api.getlength(raw, 0, column)));
                    if (binary_)
                        ReadPostgresBinary(types_[i], data, *row[i]);
                    else
                        ReadPostgresText(types_[i], data, *row[i]);
                }
            }
            return true;
        }
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            Drain();
            return false;
        }
        const EDatabaseError failure = session_->Failure(raw);
        Drain();
        throw failure;
    }

    // Reads whatever the command still sends, so the connection is free.
    void Drain() {
        End();
        while (PGresult* rest = session_->NextResult()) session_->api->clear(rest);
    }

    Session session_;
    bool binary_;
    std::vector<PgOid> types_;
    PGresult* pending_ = nullptr;
};

// Parameter values in libpq's form: text for everything except bytes,
// which travel in binary so no escaping is needed. Types are left to the
// server, which takes them from the columns the values go to.
class ParameterArrays {
public:
    void Build(const std::vector<BoundValue>& values) {
        const std::size_t n = values.size();
        scratch_.resize(n);
        pointers_.assign(n, nullptr);
        lengths_.assign(n, 0);
        formats_.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const FieldValue& v = *values[i].value;
            switch (v.kind) {
                case FieldValue::Null:
                    continue;
                case FieldValue::Integer:
                    scratch_[i] = std::to_string(v.integer);
                    break;
                case FieldValue::Float:
                    scratch_[i] = IsDateTimeKind(values[i].target) ? DateTimeTextFor(v.number, values[i].target)
                                                                   : ExactFloatText(v.number);
                    break;
                case FieldValue::Text:
                    pointers_[i] = v.text.c_str();
                    continue;
                case FieldValue::Bytes:
                    pointers_[i] = v.text.data();
                    lengths_[i] = static_cast<int>(v.text.size());
                    formats_[i] = 1;
                    continue;
            }
            pointers_[i] = scratch_[i].c_str();
        }
    }
    int Count() const { return static_cast<int>(pointers_.size()); }
    const char* const* Values() const { return pointers_.data(); }
    const int* Lengths() const { return lengths_.data(); }
    const int* Formats() const { return formats_.data(); }

private:
    std::vector<std::string> scratch_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
};

class PgStatement : public DriverStatement {
public:
    PgStatement(Session session, std::string sql) : session_(std::move(session)), sql_(std::move(sql)) {}

    ~PgStatement() override {
        if (preparedName_.empty() || session_->conn == nullptr) return;
        try {
            session_->MakeReady();
            session_->Run(("DEALLOCATE " + preparedName_).c_str());
        } catch (...) {
            // The statement goes with the session in any case.
        }
    }

    void Bind(std::span<const BoundValue> values) override { values_.assign(values.begin(), values.end()); }

    std::int64_t Execute() override {
        const PostgresApi& api = *session_->api;
        session_->MakeReady();
        params_.Build(values_);
        // A statement run more than once (the INSERT of a table copy) is
        // prepared on the server once and then only executed.
        if (!values_.empty() && preparedName_.empty() && ++executions_ > 1) {
            const std::string name = "tunox_" + std::to_string(++session_->statementCount);
            session_->Complete(api.sendPrepare(session_->conn, name.c_str(), sql_.c_str(), params_.Count(), nullptr));
            preparedName_ = name;
        }
        // Without parameters the simple protocol runs the text as written,
        // also several statements separated by semicolons.
        if (values_.empty() && preparedName_.empty()) return session_->Run(sql_.c_str());
        return session_->Complete(
            preparedName_.empty() ? api.sendQueryParams(session_->conn, sql_.c_str(), params_.Count(), nullptr,
                                                        params_.Values(), params_.Lengths(), params_.Formats(), 0)
                                  : api.sendQueryPrepared(session_->conn, preparedName_.c_str(), params_.Count(),
                                                          params_.Values(), params_.Lengths(), params_.Formats(), 0));
    }

    // The rows arrive in binary when every column can be read so: a bytea
    // as its bytes, not as hex text of twice their size, and no number
    // printed by the server to be parsed here. The statement is prepared
    // and described first, as the connection's unnamed statement, to learn
    // its column types; the result format holds for all columns.
    std::unique_ptr<DriverResult> Open() override {
        const PostgresApi& api = *session_->api;
        session_->MakeReady();
        params_.Build(values_);
        session_->Complete(api.sendPrepare(session_->conn, "", sql_.c_str(), params_.Count(), nullptr));
        const bool isoDates = session_->IsoDates();
        bool binary = true;
        for (const PgOid type : session_->DescribeUnnamed()) binary = binary && ReadsInBinary(type, isoDates);
        if (!api.sendQueryPrepared(session_->conn, "", params_.Count(), params_.Values(), params_.Lengths(),
                                   params_.Formats(), binary ? 1 : 0))
            session_->FailConnection();
        api.setSingleRowMode(session_->conn);
        return std::make_unique<PgResult>(session_, binary);
    }

private:
    Session session_;
    std::string sql_;
    std::vector<BoundValue> values_;
    ParameterArrays params_;
    int executions_ = 0;
    std::string preparedName_;
};

// The libpq keywords that this client library knows.
std::set<std::string> ConninfoKeywords(const PostgresApi& api) {
    std::set<std::string> keywords;
    PQconninfoOption* options = api.conndefaults();
    if (options == nullptr) return keywords;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) keywords.insert(option->keyword);
    api.conninfoFree(options);
    return keywords;
}

class PgConnection : public DriverConnection {
public:
    explicit PgConnection(const TZConnection& settings) : session_(std::make_shared<PgSession>()) {
        session_->api = AcquireClientApi<PostgresApi>(settings.LibraryLocation, DriverKind::PostgreSql);
        const PostgresApi& api = *session_->api;

        // Each setting as a keyword and value of its own: libpq never parses
        // them out of a text, so no value (the password above all) can
        // become part of another or of a message about a malformed text.
        std::vector<std::pair<std::string, std::string>> entries;
        if (!settings.HostName.empty()) entries.emplace_back("host", settings.HostName);
        if (settings.Port > 0) entries.emplace_back("port", std::to_string(settings.Port));
        if (!settings.Database.empty()) entries.emplace_back("dbname", settings.Database);
        if (!settings.User.empty()) entries.emplace_back("user", settings.User);
        if (!settings.Password.empty()) entries.emplace_back("password", settings.Password);
        const std::string encoding = settings.ClientCodepage.empty() ? "UTF8" : settings.ClientCodepage;
        entries.emplace_back("client_encoding", encoding);
        // libpq waits for ever by default; a property of that name replaces this.
        entries.emplace_back("connect_timeout", std::to_string(kDefaultConnectTimeoutSeconds));
        const std::set<std::string> known = ConninfoKeywords(api);
        for (int i = 0; i < settings.Properties.Count(); ++i) {
            const std::string name = Trim(settings.Properties.Name(i));
            if (known.count(name) != 0 && name != kReadTimeoutProperty)
                entries.emplace_back(name, settings.Properties.ValueFromIndex(i));
        }
        session_->readTimeout =
            TimeoutSeconds(settings.Properties, kReadTimeoutProperty, kDefaultInactivityTimeoutSeconds);

        std::vector<const char*> keywords;
        std::vector<const char*> values;
        for (const auto& [keyword, value] : entries) {
            keywords.push_back(keyword.c_str());
            values.push_back(value.c_str());
        }
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        session_->conn = api.connectdbParams(keywords.data(), values.data(), 0);
        if (session_->conn == nullptr) throw EDatabaseError("libpq could not allocate a connection");
        // Not a lost connection: one that never was.
        if (api.status(session_->conn) != CONNECTION_OK)
            throw EDatabaseError(TrimMessage(api.errorMessage(session_->conn)));
        // Notices ("table does not exist, skipping") are no errors; libpq
        // would print them on standard error, into the program's output.
        api.setNoticeProcessor(
            session_->conn, [](void*, const char*) {}, nullptr);
        session_->Run(
            PostgresSessionSettings(encoding, session_->readTimeout, api.serverVersion(session_->conn)).c_str());
    }

    PlaceholderStyle Placeholders() const override { return PlaceholderStyle::Dollar; }

    std::unique_ptr<DriverStatement> Prepare(const std::string& sql, int) override {
        return std::make_unique<PgStatement>(session_, sql);
    }

    std::vector<std::string> PrimaryKeyColumns(std::string_view tableAsWritten, std::string_view) override {
        PgStatement statement(session_,
                              "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                              "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = $1::regclass AND i.indisprimary "
                              "ORDER BY array_position(i.indkey::int2[], a.attnum)");
        return ReadKeyColumns(statement, tableAsWritten);
    }

private:
    Session session_;
};

}  // namespace

std::unique_ptr<DriverConnection> OpenPostgresConnection(const TZConnection& settings) {
    return std::make_unique<PgConnection>(settings);
}

}  // namespace tunox
