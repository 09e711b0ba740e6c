// The server backup as a user runs it: the built program, an INI file that
// names a source on the test servers, and the SQLite file it writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "database/db_version.h"
#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"
#include "support/source_content.h"
#include "support/stalling_proxy.h"
#include "support/status_rows.h"
#include "support/stored_tables_check.h"
#include "support/temp_directory.h"
#include "util/date_time_number.h"
#include "util/directories.h"
#include "util/text.h"

namespace tunox::test {
namespace {

using Lines = std::vector<std::string>;

// The catalogue walked from its end, as the backup copies it.
Lines CopyOrder(bool withMp3) {
    // The two lists differ only in the trailing mp3 entry. The -v output of a complete run is
    // compared against this order line for line, so any change to the copy order must be made in
    // both branches.
    return withMp3 ? Lines{"param",
                           "recht",
                           "foto",
                           "adr",
                           "tree_typ",
                           "kiste",
                           "gehause",
                           "verpackung",
                           "bauteilverwandt",
                           "bauteil",
                           "bauteilvariante",
                           "bauteiladr",
                           "doku",
                           "projekt",
                           "bauteilkiste",
                           "projektpos",
                           "projektversion",
                           "projektdoku",
                           "kosten",
                           "kostenpos",
                           "projektbom",
                           "projekteinzel",
                           "historie",
                           "opl",
                           "bestellen",
                           "bestellproj",
                           "bauteilbewegung",
                           "storeuser",
                           "storeteile",
                           "translate",
                           "wissen",
                           "mp3"}
                   : Lines{"param",         "recht",           "foto",
                           "adr",           "tree_typ",        "kiste",
                           "gehause",       "verpackung",      "bauteilverwandt",
                           "bauteil",       "bauteilvariante", "bauteiladr",
                           "doku",          "projekt",         "bauteilkiste",
                           "projektpos",    "projektversion",  "projektdoku",
                           "kosten",        "kostenpos",       "projektbom",
                           "projekteinzel", "historie",        "opl",
                           "bestellen",     "bestellproj",     "bauteilbewegung",
                           "storeuser",     "storeteile",      "translate",
                           "wissen"};
}

// The schema that CreateTables makes in a fresh SQLite file, as sqlite_master holds it.
std::vector<std::string> ReferenceSchema(const TempDirectory& dir, bool withMp3) {
    // Each flag gets its own file name, so the references built with and without mp3 do not
    // overwrite each other in the same directory.
    const std::string path = dir.File(withMp3 ? "reference-mp3.sq3" : "reference.sq3");
    {
        // The connection lives in its own block, so it goes out of scope before RawSqlite opens
        // the same file.
        TZConnection connection;
        connection.Protocol = "sqlite-3";
        connection.Database = path;
        connection.Connect();
        BuildSchema(connection, dbtSQLite, withMp3);
    }
    RawSqlite reference(path);
    // Each schema object becomes one text line of type, name, table and SQL. Ordering by type and
    // then name makes two files comparable whatever order their objects were created in. coalesce
    // turns the NULL sql of SQLite's automatic indexes into an empty text.
    return reference.Texts(
        "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY type, "
        "name");
}

// Rewrites the version text in the param row with ParNr 1, the row whose absence makes the backup
// report that it cannot read the database version. The value is bound as a parameter, not spliced
// into the SQL.
void SetSourceVersion(TZConnection& connection, const std::string& version) {
    TZQuery query(&connection);
    SetSql(query, "UPDATE param SET ValText = :V WHERE ParNr = 1");
    query.ParamByName("V").SetAsString(version);
    query.ExecSQL();
}

// Fixture for the tests that run once per server. SetUp resolves the server's access data and
// names the INI and backup files inside the fixture's own temporary directory. Each test then
// writes the INI file itself, or through WriteIniFile, before calling Backup.
class ServerBackup : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override {
        access_ = ServerFromEnvironment(GetParam());
        ini_ = dir_.File("Tunox.ini");
        backup_ = dir_.File("backup.sq3");
    }

    // Runs the built program on the fixture's INI and backup paths plus any extra arguments,
    // handing RunBackup the server's password alongside them.
    RunResult Backup(const Lines& extra = {}) { return RunBackup(ini_, backup_, extra, access_.password); }

    // Standard output of a run that stops in the backup engine with `lines`.
    Lines RunLines(const Lines& lines) const { return BackupRunLines(ini_, backup_, lines); }

    ServerAccess access_;
    TempDirectory dir_;
    // A test may point backup_ elsewhere before calling Backup, as the unopenable-file test does.
    std::string ini_, backup_;
};

// ---------------------------------------------------------------------------
// A complete backup, value for value.

class CompleteBackup : public ::testing::TestWithParam<std::tuple<Server, bool>> {};

TEST_P(CompleteBackup, HoldsTheSourceValueForValueWithTheFullSchema) {
    const auto [server, withMp3] = GetParam();
    const ServerAccess access = ServerFromEnvironment(server);
    ScratchDatabase database(access, withMp3 ? "full_mp3" : "full");
    auto connection = database.Connect();
    BuildSourceSchema(*connection, server, withMp3);
    // The rows actually written into the source are kept, so the stored backup can be checked
    // value for value against them.
    const std::vector<TableRows> tables = FillSource(*connection, server, withMp3);
    // The build number is not compared: V4.3.1 passes.
    if (!withMp3) SetSourceVersion(*connection, "V4.3.1");

    TempDirectory dir;
    const std::string ini = dir.File("Tunox.ini"), backup = dir.File("backup.sq3");
    database.WriteIniFile(ini);
    // before and after bracket the run, so the time the program stores in param must fall between
    // them, give or take a second of slack.
    const double before = NowAsDateTime();
    const RunResult result = RunProgram(BuiltProgram(), {"-i", ini, "-b", backup, "-v"});
    const double after = NowAsDateTime();

    // -v names every table just before its copy, param first.
    Lines expected{"Use INI file: " + ini, "AutoBackup: " + backup};
    // The expected output is the two header lines, then one line per table in copy order, then the
    // finish line.
    for (const auto& table : CopyOrder(withMp3)) expected.push_back(table);
    expected.push_back("AutoBackup finish.");
    // ASSERT rather than EXPECT: with a different output, the checks on the file below would only
    // add noise.
    ASSERT_EQ(result.Lines(), expected) << result.out << result.err;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.find(access.password), std::string::npos);
    // SQLite's rollback journal must be gone, so the backup file stands complete on its own.
    EXPECT_FALSE(FileExists(backup + "-journal"));

    RawSqlite stored(backup);
    EXPECT_EQ(stored.Texts("PRAGMA integrity_check"), Lines{"ok"});
    // The backup's schema must match, object for object, the schema that BuildSchema makes in a
    // fresh SQLite file with the same mp3 flag.
    EXPECT_EQ(stored.Texts("SELECT type || ' ' || name || ' ' || tbl_name || ' ' || coalesce(sql, '') FROM "
                           "sqlite_master ORDER BY type, name"),
              ReferenceSchema(dir, withMp3));

    // The comparison lambda carries the server kind, so CompareStored can judge each stored value
    // against what that server gave back for the written value.
    ASSERT_NO_FATAL_FAILURE(ExpectStoredTables(
        stored, tables, [server](const TableColumn& column, const CellValue& written, const StoredValue& value) {
            return CompareStored(column, written, value, server);
        }));

    // param holds exactly the source's rows: the version row, the generated
    // rows and the status row as it stood when param was copied.
    EXPECT_EQ(stored.Rows("SELECT * FROM param").size(), 2 + 3u);
    // Column positions in the rows below: 0 ParNr, 1 ValInt, 2 ValMemo, 3 ValFloat, 4 ParName, 5
    // ValText. Row 1 holds the version; row 8 holds the run's status.
    const auto param = stored.Rows(
        "SELECT ParNr, ValInt, ValMemo, ValFloat, ParName, ValText FROM param WHERE ParNr IN (1, 8) ORDER BY ParNr");
    ASSERT_EQ(param.size(), 2u);
    EXPECT_EQ(param[0][0].integer, 1);
    // With mp3, SetSourceVersion was never called, so the version is whatever the fill wrote,
    // DbVersion.
    EXPECT_EQ(param[0][5].bytes, withMp3 ? std::string(DbVersion) : "V4.3.1");
    // Ordered by ParNr, the last row is the status row with ParNr 8.
    const auto& status = param.back();
    EXPECT_EQ(status[0].integer, 8);
    EXPECT_EQ(status[1].type, SQLITE_INTEGER);
    // ValInt 1 is the "started" value: param was copied while the run was still in progress, so
    // the backup holds the record as it stood then, with no memo.
    EXPECT_EQ(status[1].integer, 1);
    EXPECT_EQ(status[2].type, SQLITE_NULL);
    EXPECT_EQ(status[3].type, SQLITE_FLOAT);
    // The stored start time lies inside the window measured around the program run.
    EXPECT_GE(status[3].real, before - 1.0 / 86400);
    EXPECT_LE(status[3].real, after + 1.0 / 86400);
    EXPECT_EQ(status[4].bytes, "TunoxBackup");

    // The source itself records the finished run.
    EXPECT_EQ(ReadStatusRows(*connection).size(), 1u);
    const StatusRow source = FirstStatusRow(*connection);
    // In the source, the same record has since moved on to 2, finished, with its memo still NULL.
    EXPECT_EQ(source.valInt, 2);
    EXPECT_TRUE(source.memoNull);
    // The source's finish time cannot be earlier than the start time copied into the backup.
    EXPECT_GE(source.valFloat, status[3].real);
    EXPECT_LE(source.valFloat, after + 1.0 / 86400);
}

// Four instances, each server with and without mp3. Each is named after the server with WithMp3 or
// WithoutMp3 appended.
INSTANTIATE_TEST_SUITE_P(Servers, CompleteBackup,
                         ::testing::Combine(::testing::Values(Server::MariaDB, Server::PostgreSQL), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(ServerName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "WithMp3" : "WithoutMp3");
                         });

// ---------------------------------------------------------------------------
// The failure groups: their lines, their status record, exit status 1 and
// no file that looks like a backup.

TEST_P(ServerBackup, UnreachableServerPrintsFourLinesAndTouchesNothing) {
    // The database exists, but the INI file sends the run to port 1, so the connection fails
    // before any table is read.
    ScratchDatabase database(access_, "unreachable");
    // Port 1 on loopback: nothing listens there.
    {
        std::ofstream ini(ini_);
        ini << "[DB]\nProtocol=" << IniProtocol(GetParam()) << "\nHostName=" << access_.host << "\nPort=1"
            << "\nDatabase=" << database.Name() << "\nUser=" << access_.user << "\nPassword=" << access_.password
            << "\n";
    }
    const RunResult result = Backup();
    const Lines lines = result.Lines();
    // 2 header lines, a 4-line error group and the finish line: 7 in all.
    ASSERT_EQ(lines.size(), 2 + 4 + 1u) << result.out;
    // The fifth line sums up the target as protocol:host:port:user; the password is left out of
    // it.
    EXPECT_EQ(
        Lines(lines.begin(), lines.begin() + 5),
        (Lines{"Use INI file: " + ini_, "AutoBackup: " + backup_, "Error: cannot connect to database (SQL-Server)!",
               " Check the connection with Tunox and use the same INI file for backup.",
               " " + std::string(AccessProtocol(GetParam())) + ":" + access_.host + ":1:" + access_.user}));
    // The sixth line carries the driver's own message, which differs between servers, so only its
    // leading space is checked.
    EXPECT_TRUE(lines[5].size() > 1 && lines[5][0] == ' ') << lines[5];
    EXPECT_EQ(lines[6], "AutoBackup finish.");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(BackupLeftBehind(backup_));
}

TEST_P(ServerBackup, WrongPasswordIsAConnectFailureThatNeverShowsThePassword) {
    ScratchDatabase database(access_, "password");
    // A password unlike every other text of the run, so finding it anywhere in the output would be
    // a leak.
    const std::string wrong = "Wrong-Secret-4711";
    {
        std::ofstream ini(ini_);
        ini << "[DB]\nProtocol=" << IniProtocol(GetParam()) << "\nHostName=" << access_.host
            << "\nPort=" << access_.port << "\nDatabase=" << database.Name() << "\nUser=" << access_.user
            << "\nPassword=" << wrong << "\n";
    }
    const RunResult result = Backup();
    const Lines lines = result.Lines();
    ASSERT_EQ(lines.size(), 7u) << result.out;
    EXPECT_EQ(lines[2], "Error: cannot connect to database (SQL-Server)!");
    // This time the summary line shows the real port, since only the password is wrong.
    EXPECT_EQ(lines[4], " " + std::string(AccessProtocol(GetParam())) + ":" + access_.host + ":" +
                            std::to_string(access_.port) + ":" + access_.user);
    EXPECT_EQ(result.out.find(wrong), std::string::npos) << result.out;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(BackupLeftBehind(backup_));
}

TEST_P(ServerBackup, BackupFileThatCannotBeOpenedIsRecordedAsFailed) {
    ScratchDatabase database(access_, "nofile");
    auto connection = database.Connect();
    // The param table alone is enough: the run reads the version and records its status, then
    // fails at the backup file.
    BuildParamOnly(*connection, GetParam());
    database.WriteIniFile(ini_);
    // The backup's folder would have to be made inside a plain file.
    const std::string blocker = dir_.File("plain-file");
    std::ofstream(blocker) << "x";
    // The backup's folder would have to be created beneath a regular file, which the file system
    // refuses.
    backup_ = blocker + "/backup.sq3";

    const RunResult result = Backup();
    const Lines lines = result.Lines();
    // 2 header lines, a 3-line error group and the finish line.
    ASSERT_EQ(lines.size(), 2 + 3 + 1u) << result.out;
    const Lines group(lines.begin() + 2, lines.begin() + 5);
    EXPECT_EQ(group[0], "Error: cannot connect to database (SQLite)!");
    EXPECT_EQ(group[1], " Check the connection with Tunox and use the same INI file for backup.");
    EXPECT_TRUE(group[2].size() > 1 && group[2][0] == ' ') << group[2];
    EXPECT_EQ(lines.back(), "AutoBackup finish.");
    EXPECT_EQ(result.exitStatus, 1);

    EXPECT_EQ(ReadStatusRows(*connection).size(), 1u);
    const StatusRow status = FirstStatusRow(*connection);
    EXPECT_EQ(status.valInt, 3);
    // The memo of the failure record is exactly the error group that was printed, joined by
    // MemoOfLines.
    EXPECT_EQ(status.memo, MemoOfLines(group));
    EXPECT_EQ(status.parName, "TunoxBackup");
    EXPECT_FALSE(BackupLeftBehind(backup_));
}

TEST_P(ServerBackup, VersionFailuresAreRecordedAndLeaveNoFile) {
    const Lines check{" Check the connection with Tunox and use the same INI file for backup."};
    // A version that differs in its first two parts is shown cut to those two parts: "v4.3.26100"
    // is shown as "v4.3". The case of the letter counts, so "v4.3" does not match V4.3.
    auto mismatch = [](const std::string& shown) {
        return Lines{"Error: this database cannot backup with this TunoxBackup program!",
                     " database version: " + shown + " <> TunoxBackup version V4.3",
                     " please update this program \"TunoxBackup\"."};
    };
    const Lines wrong{"Error: wrong database version!", check[0]};
    // Each case pairs a stored version with the error group it must produce. A version with
    // exactly three parts passes, as V4.3.1 does in the complete backup; "V4.3" with two parts and
    // "V4.3.26100.1" with four are both wrong versions.
    const struct {
        const char* version;  // nullptr: no version row at all
        Lines group;
    } cases[] = {
        {nullptr, {"Error: cannot read the database version!", check[0]}},
        {"V4.3", wrong},
        {"V4.3.26100.1", wrong},
        {"v4.3.26100", mismatch("v4.3")},
        {"V4.4.26100", mismatch("V4.4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no version row");
        // Each case starts from a fresh scratch database holding only param, so a status row left
        // by one case cannot mislead the next.
        ScratchDatabase database(access_, "version");
        auto connection = database.Connect();
        BuildParamOnly(*connection, GetParam());
        if (c.version != nullptr) {
            SetSourceVersion(*connection, c.version);
        } else {
            TZQuery query(connection.get());
            // The no-version case deletes the version row outright instead of emptying it.
            Exec(query, "DELETE FROM param WHERE ParNr=1");
        }
        database.WriteIniFile(ini_);

        const RunResult result = Backup();
        // RunLines wraps the group in the header and finish lines that a run stopping in the
        // backup engine prints.
        EXPECT_EQ(result.Lines(), RunLines(c.group)) << result.out;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(ReadStatusRows(*connection).size(), 1u);
        const StatusRow status = FirstStatusRow(*connection);
        EXPECT_EQ(status.valInt, 3);
        EXPECT_FALSE(status.memoNull);
        EXPECT_EQ(status.memo, MemoOfLines(c.group));
        EXPECT_FALSE(BackupLeftBehind(backup_));
    }
}

TEST_P(ServerBackup, MissingCatalogueTableEndsInTheExceptionReportWithNoFileLeft) {
    ScratchDatabase database(access_, "missing");
    auto connection = database.Connect();
    BuildSourceSchema(*connection, GetParam(), false);
    {
        TZQuery query(connection.get());
        // MariaDB would refuse to drop kiste while other tables reference it unless foreign key
        // checks are off; PostgreSQL gets the same result by dropping the dependent constraints
        // with CASCADE.
        if (GetParam() == Server::MariaDB) Exec(query, "SET FOREIGN_KEY_CHECKS=0");
        Exec(query, GetParam() == Server::MariaDB ? "DROP TABLE kiste" : "DROP TABLE kiste CASCADE");
    }
    database.WriteIniFile(ini_);

    const RunResult result = Backup();
    const Lines lines = result.Lines();
    // The exception report's text depends on the server, so only its opening words and the header
    // lines are fixed.
    ASSERT_GE(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[0], "Use INI file: " + ini_);
    EXPECT_EQ(lines[1], "AutoBackup: " + backup_);
    EXPECT_TRUE(StartsWith(lines[2], "Exception at ")) << result.out;
    // A run that ends in an exception prints no finish line.
    EXPECT_EQ(result.out.find("AutoBackup finish."), std::string::npos);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(BackupLeftBehind(backup_));
    const StatusRow status = FirstStatusRow(*connection);
    EXPECT_EQ(status.valInt, 3);  // the failure, with its report
    EXPECT_TRUE(status.memo.starts_with("Exception at ")) << status.memo;
}

// ---------------------------------------------------------------------------
// The copy reads one consistent state of the source: rows that another
// connection commits while the backup runs do not reach it.

TEST_P(ServerBackup, RowsCommittedDuringTheCopyStayOutOfTheBackup) {
    ScratchDatabase database(access_, "snapshot");
    auto connection = database.Connect();
    // Built with mp3 and left empty, so wissen starts with no rows and the one inserted below is
    // the only row it could ever hold.
    BuildSourceSchema(*connection, GetParam(), true);
    const bool maria = GetParam() == Server::MariaDB;

    // Hold the copy at translate, having copied the tables before it and
    // not yet wissen, which comes after. MariaDB: the backup waits there for
    // a lock. PostgreSQL: the backup locks every table before its snapshot,
    // so a lock would hold it before the snapshot; the answer to translate's
    // SELECT is held back instead.
    StallingProxy proxy(access_.port, "SELECT * FROM \"translate\"", 0);
    // MariaDB is reached directly and held by a table lock. PostgreSQL is reached through the
    // proxy, which holds back the answer to translate's SELECT.
    database.WriteIniFile(ini_, maria ? access_.port : proxy.Port());
    auto locker = database.Connect();
    TZQuery lock(locker.get());
    if (maria) Exec(lock, "LOCK TABLES translate WRITE");

    // ProgramRun starts the program and returns at once, so this test can act while the copy is
    // running.
    ProgramRun program(BuiltProgram(), {"-i", ini_, "-b", backup_});
    auto monitor = database.Connect();
    TZQuery waiting(monitor.get());
    bool blocked = false;
    // Polls for up to 600 tries of 100 ms, 60 s in all, and gives up early if the program ends
    // without ever waiting.
    for (int attempt = 0; attempt < 600 && !blocked && !program.Finished(); ++attempt) {
        if (maria) {
            SetSql(waiting,
                   "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE DB = :D AND STATE LIKE 'Waiting "
                   "for table%'");
            waiting.ParamByName("D").SetAsString(database.Name());
            waiting.Open();
            // A process of this database waiting for a table lock can only be the backup, held at
            // translate.
            blocked = waiting.FieldByName("n").AsLargeInt() > 0;
            waiting.Close();
        } else {
            blocked = proxy.Stalled();
        }
        if (!blocked) usleep(100 * 1000);
    }
    ASSERT_TRUE(blocked) << "the backup never waited at translate";

    auto writer = database.Connect();
    TZQuery insert(writer.get());
    // A separate connection writes into wissen, a table the copy has not yet reached, while the
    // backup is held.
    Exec(insert, "INSERT INTO wissen (ID, Bezeichnung) VALUES (4711, 'written during the backup')");
    // Releasing the lock, or the proxy, lets the copy go on to wissen.
    if (maria)
        Exec(lock, "UNLOCK TABLES");
    else
        proxy.Resume();

    const RunResult result = program.Wait();
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    RawSqlite stored(backup_);
    // wissen in the backup stays empty although the row was committed before the copy reached that
    // table.
    EXPECT_EQ(stored.Rows("SELECT * FROM wissen").size(), 0u);
    TZQuery check(writer.get());
    OpenSql(check, "SELECT COUNT(*) AS n FROM wissen");
    EXPECT_EQ(check.FieldByName("n").AsLargeInt(), 1);  // the row is there, only not in the backup
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerBackup, ::testing::Values(Server::MariaDB, Server::PostgreSQL),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

}  // namespace
}  // namespace tunox::test
