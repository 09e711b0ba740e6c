/*
 * Loads FreeTDS DB-Library at run time and wraps just enough of it for the tests. A process-wide
 * DbLibrary, built on the first call to Get(), writes an empty config file, dlopens libsybdb.so.5,
 * resolves each listed entry point, runs dbinit and installs one error and one message handler.
 * Open fills a login record and opens a connection with FREETDSCONF pointed at that file, while
 * the thread's login sink collects messages. DbConnection then stores its own message vector as
 * the connection's user data, so the handlers append there from then on. Run, Execute and
 * StartReading send a batch with dbcmd and dbsqlexec and share ReadResults to collect result sets
 * as raw bytes.
 */
#include "integration/dblib_test_client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace tunox::test::dblib {
namespace {

// The DB-Library entry points the tests use, resolved once from
// libsybdb.so.5. The header gives their types; nothing links against
// the library.
struct DbLibrary {
    // Stays null if dlopen fails; in that case the constructor throws before dbinit, so dbexit and
    // dlclose are not reached.
    void* handle = nullptr;
    // clang-format off
#define TUNOX_DBLIB_FUNCTIONS(X) \
    X(dbinit) X(dbexit) X(dberrhandle) X(dbmsghandle) X(dblogin) X(dbloginfree) X(dbsetlname) X(dbsetllong) \
    X(dbsetlversion) X(tdsdbopen) X(dbclose) X(dbcmd) X(dbsqlexec) X(dbresults) X(dbnumcols) X(dbcolname) \
    X(dbcoltype) X(dbcollen) X(dbnextrow) X(dbdata) X(dbdatlen) X(dbcount) X(dbcancel) X(dbgetpacket) \
    X(dbsetuserdata) X(dbgetuserdata) X(dbsetlogintime) X(dbsettime) X(dbversion)
    // clang-format on
#define TUNOX_DBLIB_MEMBER(name) decltype(&::name) name = nullptr;
    // Expands to one function-pointer member per listed name, typed from the sybdb.h declaration
    // through decltype(&::name); each one is null until it is resolved in the constructor.
    TUNOX_DBLIB_FUNCTIONS(TUNOX_DBLIB_MEMBER)
#undef TUNOX_DBLIB_MEMBER

    DbLibrary() {
        // An empty config file of our own, so that the machine's
        // freetds.conf neither helps nor harms: every setting the tests
        // depend on is made on the login record.
        config_file = std::filesystem::temp_directory_path() / ("tunox_freetds_" + std::to_string(getpid()) + ".conf");
        // The process id in the name gives test programs that run at the same time a file each.
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before any login reads it.
        std::ofstream(config_file) << "[global]\n";

        // RTLD_NOW resolves every symbol at load time, so an incomplete library fails here and not
        // in the middle of a test. RTLD_LOCAL keeps its symbols out of the global lookup.
        handle = dlopen("libsybdb.so.5", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            throw std::runtime_error(std::string("cannot load libsybdb.so.5: ") + dlerror());
        }
// Each entry point is looked up by its own name as text. A missing one throws, so once the
// expansion has run, every pointer is non-null.
#define TUNOX_DBLIB_RESOLVE(name)                                  \
    name = reinterpret_cast<decltype(name)>(dlsym(handle, #name)); \
    if (name == nullptr) throw std::runtime_error("libsybdb.so.5 lacks " #name);
        TUNOX_DBLIB_FUNCTIONS(TUNOX_DBLIB_RESOLVE)
#undef TUNOX_DBLIB_RESOLVE
        if (dbinit() == FAIL) throw std::runtime_error("dbinit failed");
        // The handlers are installed once for the whole process; Sink decides per call which
        // vector receives the text.
        dberrhandle(&OnError);
        dbmsghandle(&OnMessage);
        // Both values are in seconds: 15 for a login, 60 for a reply to a command.
        dbsetlogintime(15);
        dbsettime(60);
    }

    // Runs for the static instance when the program exits. The config file is removed with an
    // error_code, so a failed removal does not throw from the destructor.
    ~DbLibrary() {
        if (handle != nullptr) {
            dbexit();
            dlclose(handle);
        }
        std::error_code ignored;
        std::filesystem::remove(config_file, ignored);
    }

    // A function-local static is built on the first call, and the language makes that
    // initialisation thread-safe. If the constructor throws, the next call tries again.
    static DbLibrary& Get() {
        static DbLibrary library;
        return library;
    }

    // Where the handlers put what they receive: the connection's own list
    // once it has one, the login's list while dbopen() runs.
    static std::vector<DbMessage>* Sink(DBPROCESS* process) {
        // The user data is null until the DbConnection constructor sets it, and null again after
        // its destructor clears it. In both cases messages go to the thread's login sink, or
        // nowhere when that is null.
        if (process != nullptr) {
            auto* list = reinterpret_cast<std::vector<DbMessage>*>(Get().dbgetuserdata(process));
            if (list != nullptr) return list;
        }
        return login_sink;
    }

    // A null text is stored as an empty string. INT_CANCEL makes the failing DB-Library call
    // return FAIL, which Open, Run and ReadResults then handle.
    static int OnError(DBPROCESS* process, int severity, int error, int, char* text, char*) {
        if (auto* sink = Sink(process)) sink->push_back({error, severity, text ? text : ""});
        // INT_EXIT would end the whole test program.
        return INT_CANCEL;
    }

    static int OnMessage(DBPROCESS* process, DBINT number, int, int severity, char* text, char*, char*, int) {
        if (auto* sink = Sink(process)) sink->push_back({number, severity, text ? text : ""});
        return 0;
    }

    std::filesystem::path config_file;
    // thread_local, so logins running at the same time on different threads each collect into
    // their own vector.
    static thread_local std::vector<DbMessage>* login_sink;
};

thread_local std::vector<DbMessage>* DbLibrary::login_sink = nullptr;

// Points FREETDSCONF at the tests' config file while dbopen() reads it,
// and puts the variable back afterwards, so that other code in the same
// test program sees its own environment.
class ScopedConfigFile {
public:
    explicit ScopedConfigFile(const std::filesystem::path& file) {
        // previous_ stays empty when the variable was unset, so the destructor can tell an unset
        // variable from one set to an empty string.
        if (const char* value = std::getenv(kVariable)) previous_ = value;
        setenv(kVariable, file.c_str(), 1);
    }
    ~ScopedConfigFile() {
        if (previous_) {
            setenv(kVariable, previous_->c_str(), 1);
        } else {
            unsetenv(kVariable);
        }
    }
    ScopedConfigFile(const ScopedConfigFile&) = delete;
    ScopedConfigFile& operator=(const ScopedConfigFile&) = delete;

private:
    static constexpr const char* kVariable = "FREETDSCONF";
    std::optional<std::string> previous_;
};

// Returns null when the login fails. In that case `messages` holds whatever the handlers reported
// during tdsdbopen.
DBPROCESS* Open(const DbLoginSettings& settings, std::vector<DbMessage>& messages) {
    DbLibrary& lib = DbLibrary::Get();
    LOGINREC* login = lib.dblogin();
    if (login == nullptr) throw std::runtime_error("dblogin failed");
    lib.dbsetlname(login, settings.user.c_str(), DBSETUSER);
    lib.dbsetlname(login, settings.password.c_str(), DBSETPWD);
    lib.dbsetlname(login, "tunox-tests", DBSETAPP);
    // UTF-8 on the client side: without it FreeTDS converts nvarchar to
    // ISO-8859-1 and drops every character outside it.
    lib.dbsetlname(login, "UTF-8", DBSETCHARSET);
    if (!settings.database.empty()) lib.dbsetlname(login, settings.database.c_str(), DBSETDBNAME);
    // settings.tds_version holds a DBVERSION_ constant, which fits in the BYTE that dbsetlversion
    // takes.
    lib.dbsetlversion(login, static_cast<BYTE>(settings.tds_version));
    // A packet size of zero or less leaves the library's own default in place.
    if (settings.packet_size > 0) lib.dbsetllong(login, settings.packet_size, DBSETPACKET);
    DBPROCESS* process = nullptr;
    {
        ScopedConfigFile config(lib.config_file);
        DbLibrary::login_sink = &messages;
        process = lib.tdsdbopen(login, settings.server.c_str(), 1);
        DbLibrary::login_sink = nullptr;
    }
    // The login record is freed on both outcomes.
    lib.dbloginfree(login);
    return process;
}

// Example: {208, 16, "x"} gives "208 (severity 16): x\n". An empty list gives an empty string.
std::string JoinMessages(const std::vector<DbMessage>& messages) {
    std::string text;
    for (const auto& message : messages) {
        text += std::to_string(message.number) + " (severity " + std::to_string(message.severity) +
                "): " + message.text + "\n";
    }
    return text;
}

}  // namespace

std::string DbBatchResult::MessageText() const { return JoinMessages(messages); }

std::string DbLibraryVersion() { return DbLibrary::Get().dbversion(); }

DbLoginAttempt TryLogin(const DbLoginSettings& settings) {
    DbLoginAttempt attempt;
    // The connection never gets user data, so every message, including the login's own, ends up in
    // attempt.messages.
    DBPROCESS* process = Open(settings, attempt.messages);
    attempt.logged_in = process != nullptr;
    if (process != nullptr) DbLibrary::Get().dbclose(process);
    return attempt;
}

DbConnection::DbConnection(const DbLoginSettings& settings) {
    process_ = Open(settings, messages_);
    if (process_ == nullptr) {
        // Thrown before any user data is set. process_ is null here, and the destructor does not
        // run for a constructor that throws.
        throw std::runtime_error("cannot log in to " + settings.server + ":\n" + JoinMessages(messages_));
    }
    // The stored address must stay valid as long as the connection is open. The class cannot be
    // copied and declares no move, so messages_ does not move for the object's lifetime.
    DbLibrary::Get().dbsetuserdata(process_, reinterpret_cast<BYTE*>(&messages_));
}

DbConnection::~DbConnection() {
    // Cleared before dbclose, so a message raised while closing goes to the login sink, not into
    // messages_ as it is being destroyed.
    DbLibrary::Get().dbsetuserdata(process_, nullptr);
    DbLibrary::Get().dbclose(process_);
}

int DbConnection::PacketSize() { return DbLibrary::Get().dbgetpacket(process_); }

// Returns false when it stops at row_limit and leaves the rest of the batch unread; returns true
// once dbresults reports NO_MORE_RESULTS. A negative row_limit means no limit.
bool DbConnection::ReadResults(DbBatchResult& result, int row_limit) {
    DbLibrary& lib = DbLibrary::Get();
    RETCODE code;
    while ((code = lib.dbresults(process_)) != NO_MORE_RESULTS) {
        // A failing result is recorded and skipped, and the loop goes on to any later results of
        // the batch.
        if (code == FAIL) {
            result.ok = false;
            continue;
        }
        DbResultSet set;
        int columns = lib.dbnumcols(process_);
        for (int column = 1; column <= columns; ++column) {
            set.names.emplace_back(lib.dbcolname(process_, column));
            set.types.push_back(lib.dbcoltype(process_, column));
            set.lengths.push_back(lib.dbcollen(process_, column));
        }
        STATUS status;
        while ((status = lib.dbnextrow(process_)) != NO_MORE_ROWS) {
            // A failed row fetch ends this set but not the batch; the rows already stored are
            // kept.
            if (status == FAIL) {
                result.ok = false;
                break;
            }
            std::vector<DbValue> row;
            for (int column = 1; column <= columns; ++column) {
                DbValue value;
                const BYTE* data = lib.dbdata(process_, column);
                DBINT length = lib.dbdatlen(process_, column);
                // Only a null dbdata pointer means NULL. A non-null value of length zero becomes
                // an empty, non-null string.
                value.is_null = data == nullptr;
                if (data != nullptr && length > 0) {
                    value.bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
                }
                row.push_back(std::move(value));
            }
            set.rows.push_back(std::move(row));
            // Checked after each row is stored. With a limit of 3, the set is pushed after its
            // third row with count still -1, and the server's remaining rows stay unread.
            if (row_limit >= 0 && static_cast<int>(set.rows.size()) >= row_limit) {
                result.sets.push_back(std::move(set));
                return false;
            }
        }
        set.count = lib.dbcount(process_);
        // A result with no columns and no row count (dbcount -1) adds no set.
        if (columns > 0 || set.count >= 0) result.sets.push_back(std::move(set));
    }
    return true;
}

DbBatchResult DbConnection::Run(const std::string& sql) {
    DbLibrary& lib = DbLibrary::Get();
    // Cleared so that the result carries only this batch's messages.
    messages_.clear();
    DbBatchResult result;
    if (lib.dbcmd(process_, sql.c_str()) == FAIL || lib.dbsqlexec(process_) == FAIL) {
        result.ok = false;
        // Cancels whatever the failed send left pending, so the connection can take the next
        // batch.
        lib.dbcancel(process_);
    } else {
        ReadResults(result, -1);
    }
    result.messages = messages_;
    return result;
}

std::vector<DbResultSet> DbConnection::Execute(const std::string& sql) {
    DbBatchResult result = Run(sql);
    if (!result.ok) {
        // Only the first 200 characters of the batch go into the exception text, followed by every
        // collected message.
        throw std::runtime_error("batch failed: " + sql.substr(0, 200) + "\n" + result.MessageText());
    }
    return std::move(result.sets);
}

bool DbConnection::StartReading(const std::string& sql, int rows, DbResultSet& read) {
    DbLibrary& lib = DbLibrary::Get();
    messages_.clear();
    // On a failed send this returns false without calling dbcancel and leaves `read` unchanged.
    if (lib.dbcmd(process_, sql.c_str()) == FAIL || lib.dbsqlexec(process_) == FAIL) return false;
    DbBatchResult result;
    ReadResults(result, rows);
    // Only the first set is handed back; any further results of the batch stay unread until Cancel
    // or the next command.
    if (!result.sets.empty()) read = std::move(result.sets.front());
    return result.ok;
}

int DbConnection::Cancel() { return DbLibrary::Get().dbcancel(process_); }

}  // namespace tunox::test::dblib
