// A MariaDB server whose defaults (SET GLOBAL, or an init_connect for the
// users without SUPER) would limit the program's session: how many rows a
// SELECT returns, autocommit, statement and idle limits. The backup that
// the built program makes through a user without SUPER holds every row of
// every table, and the run records its end. A server of the suite's own:
// its global settings reach every session that begins on it.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "dbaccess/query.h"
#include "support/private_mariadb.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stopped_run.h"
#include "support/temp_directory.h"
#include "support/test_files.h"

namespace tunox::test {
namespace {

using namespace std::chrono_literals;
using fault_test::PrivateMariaDb;

// The backup's login: SELECT on the database, INSERT and UPDATE for the
// status record, no SUPER (init_connect runs for such a user only).
constexpr const char* kBackupUser = "tunox_backup";
constexpr const char* kBackupPassword = "Backup-Pw-8";

// A server default that a DBA may set, in SET GLOBAL's words.
struct GlobalSetting {
    const char* name;
    const char* value;
};

void PrintTo(const GlobalSetting& setting, std::ostream* out) { *out << setting.name << " = " << setting.value; }

// The setting made for the server, and its default back when the case ends.
class MadeGlobal {
public:
    MadeGlobal(TZConnection& admin, const GlobalSetting& setting) : admin_(admin), name_(setting.name) {
        TZQuery query(&admin_);
        Exec(query, "SET GLOBAL " + name_ + " = " + setting.value);
    }
    ~MadeGlobal() {
        try {
            TZQuery query(&admin_);
            Exec(query, "SET GLOBAL " + name_ + " = DEFAULT");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the server's " << name_ << " stays changed: " << e.what();
        }
    }
    MadeGlobal(const MadeGlobal&) = delete;
    MadeGlobal& operator=(const MadeGlobal&) = delete;

private:
    TZConnection& admin_;
    std::string name_;
};

// The number of the backup user's sessions that meet `condition` (on the
// columns of information_schema.PROCESSLIST).
std::int64_t BackupSessions(TZConnection& monitor, const std::string& condition) {
    TZQuery query(&monitor);
    OpenSql(query, std::string("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE USER = '") +
                       kBackupUser + "' AND " + condition);
    return query.FieldByName("n").AsLargeInt();
}

// Waits until `reached` holds of the server's sessions; false when the run
// ends first or the state does not come within two minutes.
template <typename Reached>
bool WaitForSessions(ProgramRun& run, Reached reached) {
    for (const auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;) {
        if (reached()) return true;
        if (run.Finished()) return false;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class MariaDbSessionSettings : public ::testing::TestWithParam<GlobalSetting> {
protected:
    // A server that cannot be started fails every case: an exception here
    // would make GoogleTest report them as skipped.
    static void SetUpTestSuite() {
        try {
            server = new PrivateMariaDb("Admin-Pw-7");
        } catch (const std::exception& e) {
            startError = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_NE(server, nullptr) << "the private server did not start: " << startError; }
    void TearDown() override {
        if (HasFailure() && server != nullptr)
            std::cout << "The private server's log ends:\n" << server->ErrorLogTail();
    }

    static PrivateMariaDb* server;
    static std::string startError;
};

PrivateMariaDb* MariaDbSessionSettings::server = nullptr;
std::string MariaDbSessionSettings::startError;

// The copy is held at translate (a lock of the test's) for longer than any
// statement limit of the cases, then the program is stopped while its
// session idles inside the snapshot for longer than any idle limit, then
// let go.
TEST_P(MariaDbSessionSettings, BackupHoldsEveryRowAndRecordsItsEnd) {
    const ScratchDatabase database(server->Access(), "session");
    // Opened before the setting is made: a session takes the server's
    // values when it begins.
    auto admin = database.Connect();
    auto locker = database.Connect();
    BuildSourceSchema(*admin, Server::MariaDB, false);
    const std::vector<TableRows> tables = FillSource(*admin, Server::MariaDB, false);
    TZQuery query(admin.get());
    Exec(query, std::string("CREATE USER IF NOT EXISTS '") + kBackupUser + "'@'127.0.0.1' IDENTIFIED BY '" +
                    kBackupPassword + "'");
    Exec(query, "GRANT SELECT, INSERT, UPDATE ON " + database.Name() + ".* TO '" + kBackupUser + "'@'127.0.0.1'");

    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini"), backup = dir.File("backup.sq3");
    const ServerAccess access = server->Access();
    WriteFile(ini, "[DB]\nProtocol=mariadb\nHostName=" + access.host + "\nPort=" + std::to_string(access.port) +
                       "\nDatabase=" + database.Name() + "\nUser=" + kBackupUser + "\nPassword=" + kBackupPassword +
                       "\n");

    const MadeGlobal made(*admin, GetParam());
    TZQuery lock(locker.get());
    Exec(lock, "LOCK TABLES translate WRITE");
    ProgramRun run(BuiltProgram(), {"-i", ini, "-b", backup});
    const bool held = WaitForSessions(run, [&] {
        return BackupSessions(*admin,
                              "INFO LIKE '%translate%' AND STATE LIKE 'Waiting for table%' AND TIME_MS > 1500") > 0;
    });
    if (held) {
        run.Signal(SIGSTOP);
        ASSERT_TRUE(WaitUntilStopped(run.Pid(), 10s));
        Exec(lock, "UNLOCK TABLES");
        // Every session of the program idle for longer than the limits, or
        // ended by the server.
        WaitForSessions(run, [&] { return BackupSessions(*admin, "NOT (COMMAND = 'Sleep' AND TIME_MS > 1500)") == 0; });
        run.Signal(SIGCONT);
    }
    const RunResult result = run.Wait();
    EXPECT_TRUE(held) << "the copy never waited at translate";
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");

    RawSqlite stored(backup);
    for (const TableRows& table : tables) EXPECT_EQ(FirstStoredDifference(stored, table, Server::MariaDB), "");
    OpenSql(query, "SELECT ValInt FROM param WHERE ParNr = 8");
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName("ValInt").AsLargeInt(), 2);
}

const GlobalSetting kServerDefaults[] = {
    // Rows a SELECT returns: the filled tables hold three rows and more.
    {"init_connect", "'SET SESSION sql_select_limit = 2'"},
    {"sql_select_limit", "2"},
    {"autocommit", "0"},
    // Statement and idle limits, shorter than the holds of the test.
    {"max_statement_time", "0.5"},
    {"wait_timeout", "1"},
    {"idle_transaction_timeout", "1"},
    {"idle_readonly_transaction_timeout", "1"},
};

INSTANTIATE_TEST_SUITE_P(ServerDefaults, MariaDbSessionSettings, ::testing::ValuesIn(kServerDefaults),
                         [](const ::testing::TestParamInfo<GlobalSetting>& info) { return info.param.name; });

}  // namespace
}  // namespace tunox::test
