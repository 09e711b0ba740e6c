// A PostgreSQL source that others work on while the built program backs it
// up: tables rewritten under the run, a lock the run cannot get, the
// server ending the run's connection, and a run stopped in the middle of a
// large table.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/temp_directory.h"

namespace tunox::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::int64_t Count(TZConnection& connection, const std::string& sql) {
    TZQuery query(&connection);
    OpenSql(query, sql);
    return query.Fields(0).AsLargeInt();
}

class PostgresSourceFaults : public ::testing::Test {
protected:
    void SetUp() override {
        access_ = ServerFromEnvironment(Server::PostgreSQL);
        ini_ = dir_.File("Tunox.ini");
        backup_ = dir_.File("backup.sq3");
    }

    // An INI file that reaches `database` through `port` (the server's or a
    // proxy's), with `properties` as its [DB_Properties] lines.
    void WriteIni(const ScratchDatabase& database, int port, const std::string& properties = "") const {
        std::ofstream ini(ini_);
        ini << "[DB]\nProtocol=postgresql\nHostName=" << access_.host << "\nPort=" << port
            << "\nDatabase=" << database.Name() << "\nUser=" << access_.user << "\nPassword=" << access_.password
            << "\n[DB_Properties]\n"
            << properties;
    }

    // The process id of the backend of `database` that `condition` (on
    // pg_stat_activity) picks, once there is one; 0 when none came within
    // a minute or the run ended first.
    static int WaitForBackend(TZConnection& monitor, const ScratchDatabase& database, const std::string& condition,
                              ProgramRun& run) {
        for (int attempt = 0; attempt < 600 && !run.Finished(); ++attempt) {
            TZQuery query(&monitor);
            SetSql(query,
                   "SELECT pid FROM pg_stat_activity WHERE datname = :D AND pid <> pg_backend_pid() AND " + condition);
            query.ParamByName("D").SetAsString(database.Name());
            query.Open();
            if (!query.IsEmpty()) return query.Fields(0).AsInteger();
            query.Close();
            std::this_thread::sleep_for(100ms);
        }
        return 0;
    }

    ServerAccess access_;
    TempDirectory dir_;
    std::string ini_, backup_;
};

// ---------------------------------------------------------------------------
// TRUNCATE and rewriting ALTERs are not MVCC-safe: a table rewritten after
// the run's snapshot would read as empty. The run locks every table before
// its snapshot, so a rewrite waits for its end, and the backup holds the
// rows that the source held throughout. The tables are found, and locked,
// where the run's statements read them: in the schema of the run's role
// ("$user" on the default search path) as well as in public.

TEST_F(PostgresSourceFaults, TableRewrittenDuringTheCopyWaitsAndTheBackupHoldsEveryRow) {
    const struct {
        const char* name;
        bool roleSchema;  // the tables made in the run's role's own schema, else in public
        const char* table;
        const char* fill;
        const char* rewrite;
    } cases[] = {
        {"truncate and refill", false, "translate",
         "INSERT INTO translate (ID, BezName) SELECT i, 'name ' || i FROM generate_series(1, 2819) i",
         "BEGIN; CREATE TEMP TABLE w AS SELECT * FROM translate; TRUNCATE translate; "
         "INSERT INTO translate SELECT * FROM w; COMMIT"},
        {"column type rewrite", false, "historie",
         "INSERT INTO historie (ID, Bezeichnung, IDGUIDT) SELECT i, 'entry ' || i, i FROM generate_series(1, 5000) i",
         "ALTER TABLE historie ALTER COLUMN idguidt TYPE numeric"},
        {"truncate and refill, the tables in the role's schema", true, "translate",
         "INSERT INTO translate (ID, BezName) SELECT i, 'name ' || i FROM generate_series(1, 3) i",
         "BEGIN; CREATE TEMP TABLE w AS SELECT * FROM translate; TRUNCATE translate; "
         "INSERT INTO translate SELECT * FROM w; COMMIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDatabase database(access_, "rewrite");
        auto connection = database.Connect();
        {
            TZQuery query(connection.get());
            if (c.roleSchema) Exec(query, "CREATE SCHEMA " + access_.user + " AUTHORIZATION " + access_.user);
            BuildSourceSchema(*connection, Server::PostgreSQL, true);
            Exec(query, c.fill);
            Exec(query, "INSERT INTO mp3 (ID) SELECT i FROM generate_series(1, 3) i");
        }
        // public holds none of the 32 tables when they are in the role's schema.
        EXPECT_EQ(Count(*connection, "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"),
                  c.roleSchema ? 0 : 32);
        const std::int64_t rows = Count(*connection, std::string("SELECT COUNT(*) FROM ") + c.table);

        // The run is held at foto, which it copies before both tables.
        StallingProxy proxy(access_.port, "SELECT * FROM \"foto\"", 0);
        WriteIni(database, proxy.Port());
        ProgramRun run(BuiltProgram(), {"-i", ini_, "-b", backup_});
        for (int attempt = 0; attempt < 600 && !proxy.Stalled() && !run.Finished(); ++attempt)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(proxy.Stalled()) << run.Wait().out;

        std::atomic<bool> rewritten{false};
        std::thread rewriter([&] {
            auto own = database.Connect();
            TZQuery query(own.get());
            Exec(query, c.rewrite);
            rewritten = true;
        });
        auto monitor = database.Connect();
        bool waiting = false;
        for (int attempt = 0; attempt < 300 && !waiting && !rewritten; ++attempt) {
            waiting = Count(*monitor,
                            "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                            "wait_event_type = 'Lock'") > 0;
            if (!waiting) std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(waiting) << "the rewrite must wait for the run";
        proxy.Resume();
        const RunResult result = run.Wait();
        rewriter.join();

        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
        RawSqlite stored(backup_);
        EXPECT_EQ(stored.Rows(std::string("SELECT ID FROM ") + c.table).size(), static_cast<std::size_t>(rows));
        EXPECT_EQ(stored.Rows("SELECT ID FROM mp3").size(), 3u);
        EXPECT_EQ(Count(*monitor, std::string("SELECT COUNT(*) FROM ") + c.table), rows) << "the rewrite went on";
        EXPECT_EQ(Count(*monitor, "SELECT ValInt FROM param WHERE ParNr = 8"), 2);
    }
}

TEST_F(PostgresSourceFaults, LockThatCannotBeHadFailsTheRunWithTheServersReason) {
    const ScratchDatabase database(access_, "locked");
    auto connection = database.Connect();
    BuildSourceSchema(*connection, Server::PostgreSQL, false);
    auto locker = database.Connect();
    TZQuery lock(locker.get());
    Exec(lock, "BEGIN");
    Exec(lock, "LOCK TABLE translate IN ACCESS EXCLUSIVE MODE");
    WriteIni(database, access_.port, "read_timeout=2\n");

    const auto start = Clock::now();
    const RunResult result = RunBackup(ini_, backup_, {}, access_.password);
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("canceling statement due to lock timeout"), std::string::npos) << result.out;
    EXPECT_FALSE(BackupLeftBehind(backup_));
    // The connection outlived the failure: it is recorded.
    TZQuery status(connection.get());
    OpenSql(status, "SELECT ValInt, ValMemo FROM param WHERE ParNr = 8");
    EXPECT_EQ(status.Fields(0).AsInteger(), 3);
    EXPECT_NE(status.Fields(1).AsString().find("lock timeout"), std::string::npos) << status.Fields(1).AsString();
    Exec(lock, "ROLLBACK");
}

// ---------------------------------------------------------------------------
// The server ends the run's connection (pg_terminate_backend): the run says
// that the connection was lost, and why, whether a statement was running
// or the connection was idle and the run's next statement finds it gone.

TEST_F(PostgresSourceFaults, ConnectionEndedByTheServerIsReportedAsLost) {
    const struct {
        const char* name;
        bool idle;            // ended between statements, else while one runs
        const char* backend;  // picks the run's backend from pg_stat_activity
        const char* reason;   // what the report gives after the loss: the server's or libpq's reason, once
    } cases[] = {
        {"waiting for a lock", false, "wait_event_type = 'Lock'",
         "FATAL:  terminating connection due to administrator command"},
        {"idle after its snapshot ended", true, "state = 'idle' AND query = 'COMMIT'",
         "server closed the connection unexpectedly\n"
         "\tThis probably means the server terminated abnormally\n"
         "\tbefore or while processing the request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDatabase database(access_, "terminated");
        auto connection = database.Connect();
        BuildSourceSchema(*connection, Server::PostgreSQL, false);
        auto locker = database.Connect();
        TZQuery lock(locker.get());
        if (!c.idle) {
            Exec(lock, "BEGIN");
            Exec(lock, "LOCK TABLE translate IN ACCESS EXCLUSIVE MODE");
        }
        // Idle: the answer to the end of the snapshot is held back until
        // the server has ended the connection, so the run goes on to find
        // it gone at its next statement.
        StallingProxy proxy(access_.port, "COMMIT", 0);
        WriteIni(database, c.idle ? proxy.Port() : access_.port);
        ProgramRun run(BuiltProgram(), {"-i", ini_, "-b", backup_});
        auto monitor = database.Connect();
        const int pid = WaitForBackend(*monitor, database, c.backend, run);
        ASSERT_NE(pid, 0) << run.Wait().out;
        TZQuery terminate(monitor.get());
        OpenSql(terminate, "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
        proxy.Resume();
        const RunResult result = run.Wait();
        if (!c.idle) Exec(lock, "ROLLBACK");

        const std::string report = "EDatabaseError:\nLost connection to the server: ";
        const std::size_t lost = result.out.find(report);
        ASSERT_NE(lost, std::string::npos) << result.out;
        // Nothing follows the reason but the line that an idle loss, found
        // only by the status record after the backup was saved, ends with.
        std::string rest = std::string(c.reason) + ".\n";
        if (c.idle) rest += "The backup file \"" + backup_ + "\" is complete.\n";
        EXPECT_EQ(result.out.substr(lost + report.size()), rest);
        EXPECT_EQ(result.out.find("no connection to the server"), std::string::npos) << result.out;
    }
}

// The server ends the run's connection once every row has been read, while
// the backup file still gets its indexes (a restart, an administrator): the
// snapshot ended with the last row, so the backup is complete and kept; only
// the status record, written over that connection, is lost, and the run
// says so.
TEST_F(PostgresSourceFaults, ConnectionEndedAfterTheLastRowKeepsTheCompleteBackup) {
    constexpr int kMp3Rows = 100000;
    const ScratchDatabase database(access_, "afterlast");
    auto connection = database.Connect();
    BuildSourceWithLargeMp3(*connection, Server::PostgreSQL, kMp3Rows);
    WriteIni(database, access_.port);
    ProgramRun run(BuiltProgram(), {"-i", ini_, "-b", backup_});
    auto monitor = database.Connect();
    // mp3 is read last; the run's backend then has nothing more to do.
    const int pid = WaitForBackend(*monitor, database,
                                   "state LIKE 'idle%' AND query IN ('COMMIT', 'SELECT * FROM \"mp3\"') AND "
                                   "clock_timestamp() - state_change > interval '100 milliseconds'",
                                   run);
    ASSERT_NE(pid, 0) << run.Wait().out;
    TZQuery terminate(monitor.get());
    OpenSql(terminate, "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
    const RunResult result = run.Wait();

    EXPECT_NE(result.out.find("EDatabaseError:\nLost connection to the server: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("The backup file \"" + backup_ + "\" is complete."), std::string::npos) << result.out;
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    RawSqlite stored(backup_);
    EXPECT_EQ(stored.Rows("SELECT ID FROM mp3").size(), static_cast<std::size_t>(kMp3Rows));
    EXPECT_EQ(IntegrityOf(backup_), "ok");
    EXPECT_EQ(Count(*monitor, "SELECT ValInt FROM param WHERE ParNr = 8"), 1);
}

// ---------------------------------------------------------------------------
// A run that ends in the middle of a large table (a signal, a failure of the
// backup file) cancels the statement on the server instead of reading the
// rest of the table: it ends promptly whatever the table's size.

TEST_F(PostgresSourceFaults, RunEndedInTheMiddleOfALargeTableEndsPromptly) {
    const ScratchDatabase database(access_, "large");
    {
        auto connection = database.Connect();
        BuildSourceSchema(*connection, Server::PostgreSQL, false);
        TZQuery query(connection.get());
        // 10 GB of photos as the server sends them: one photo of 1 MB,
        // stored compressed, and copies of it, which keep its compressed form.
        Exec(query,
             "INSERT INTO foto (ID, BildTyp, Bild) VALUES (1, 'jpg', convert_to(repeat(md5('1'), 32768), 'UTF8'))");
        Exec(query,
             "INSERT INTO foto (ID, BildTyp, Bild) SELECT i, 'jpg', (SELECT Bild FROM foto WHERE ID = 1) "
             "FROM generate_series(2, 10000) i");
    }
    WriteIni(database, access_.port);
    const struct {
        const char* name;
        bool signal;  // SIGTERM once the rows stream, else a backup file that cannot grow
        const char* reason;
    } cases[] = {
        {"interrupted", true, "interrupted by signal SIGTERM"},
        {"backup file full", false, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        if (!c.signal) options.fileSizeLimit = 64 * 1024 * 1024;
        ProgramRun run(BuiltProgram(), {"-i", ini_, "-b", backup_, "-v"}, options);
        ASSERT_TRUE(run.WaitForLine("foto", 60s)) << run.Wait().out;
        Clock::time_point from = Clock::now();
        if (c.signal) {
            // The server has rows for the run and waits for it to take them.
            auto monitor = database.Connect();
            ASSERT_NE(WaitForBackend(*monitor, database,
                                     "state = 'active' AND query LIKE '%foto%' AND wait_event = 'ClientWrite'", run),
                      0)
                << run.Wait().out;
            from = Clock::now();
            run.Signal(SIGTERM);
        }
        const RunResult result = run.Wait();
        const auto took = Clock::now() - from;
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
        // Reading the rest would take several seconds; the bound leaves a
        // loaded machine its margin.
        EXPECT_LT(took, c.signal ? 2500ms : 3500ms) << result.out;
        EXPECT_FALSE(BackupLeftBehind(backup_));
    }
}

}  // namespace
}  // namespace tunox::test
