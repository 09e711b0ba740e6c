// The backup of a Microsoft SQL Server source as a user runs it: the built
// program, an INI file with [DB] Protocol=mssql, the TDS test server in
// front of the source, the real FreeTDS client library in between, and the
// SQLite file that the program writes.
//
// Each test starts a server of its own; a server that cannot be started
// throws from its constructor, and the test fails.

#include <gtest/gtest.h>

#include <memory>

#include "database/db_version.h"
#include "dbaccess/query.h"
#include "support/backup_run.h"
#include "support/mssql_source.h"
#include "support/program_run.h"
#include "support/query_helpers.h"
#include "support/raw_sqlite.h"
#include "support/status_rows.h"
#include "support/stored_tables_check.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"
#include "util/date_time_number.h"
#include "util/directories.h"
#include "util/text.h"

namespace tunox::test::mssql {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* CheckLine = " Check the connection with Tunox and use the same INI file for backup.";
constexpr const char* SchemaQuery =
    "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY type, name";

class MsSqlBackup : public ::testing::Test {
protected:
    void StartServer() { server_ = std::make_unique<TdsTestServer>(seed_, kUser, kPassword, kDatabase); }

    RunResult Backup(const Lines& extra = {}) { return RunBackup(ini_, backup_, extra, kPassword); }

    // Standard output of a run that stops in the backup engine with `group`.
    Lines RunLines(const Lines& group) const { return BackupRunLines(ini_, backup_, group); }

    bool BackupLeftBehind() const { return test::BackupLeftBehind(backup_); }

    TempDirectory dir_;
    std::string seed_ = dir_.File("source.sqlite");
    std::string ini_ = dir_.File("Tunox.ini");
    std::string backup_ = dir_.File("backup.sq3");
    std::unique_ptr<TdsTestServer> server_;
};

// ---------------------------------------------------------------------------
// A complete backup, value for value.

class CompleteMsSqlBackup : public MsSqlBackup, public ::testing::WithParamInterface<bool> {};

TEST_P(CompleteMsSqlBackup, HoldsTheSourceValueForValueWithTheFullSchema) {
    const bool withMp3 = GetParam();
    CreateSeedSchema(seed_, withMp3);
    const std::vector<TableRows> tables = FillSeed(seed_, withMp3);
    // The build number is not compared: V4.3.1 passes.
    if (!withMp3) ExecOnSeed(seed_, {"UPDATE param SET ValText = 'V4.3.1' WHERE ParNr = 1"});
    const Lines seedSchema = RawSqlite(seed_).Texts(SchemaQuery);
    StartServer();
    WriteIniFile(ini_, *server_);

    const double before = NowAsDateTime();
    const RunResult result = Backup({"-v"});
    const double after = NowAsDateTime();

    // -v names every table just before its copy, param first, mp3 last.
    Lines expected{"Use INI file: " + ini_, "AutoBackup: " + backup_};
    for (const TableRows& table : tables) expected.push_back(table.table);
    expected.push_back("AutoBackup finish.");
    ASSERT_EQ(result.Lines(), expected) << result.out;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(FileExists(backup_ + "-journal"));

    RawSqlite stored(backup_);
    EXPECT_EQ(stored.Texts("PRAGMA integrity_check"), Lines{"ok"});
    EXPECT_EQ(stored.Texts(SchemaQuery), seedSchema);

    ASSERT_NO_FATAL_FAILURE(ExpectStoredTables(stored, tables, CompareWithSeed));

    // param holds exactly the source's rows: the version row, the fixture's
    // rows and the status row as it stood when param was copied.
    EXPECT_EQ(stored.Rows("SELECT * FROM param").size(), 1 + 3 + 1u);
    const auto param = stored.Rows(
        "SELECT ParNr, ValInt, ValMemo, ValFloat, ParName, ValText FROM param WHERE ParNr IN (1, 8) ORDER BY ParNr");
    ASSERT_EQ(param.size(), 2u);
    EXPECT_EQ(param[0][5].bytes, withMp3 ? std::string(DbVersion) : "V4.3.1");
    const auto& status = param[1];
    EXPECT_EQ(status[1].integer, 1);
    EXPECT_EQ(status[2].type, SQLITE_NULL);
    EXPECT_EQ(status[3].type, SQLITE_FLOAT);
    EXPECT_GE(status[3].real, before - 1.0 / 86400);
    EXPECT_LE(status[3].real, after + 1.0 / 86400);
    EXPECT_EQ(status[4].bytes, "TunoxBackup");

    // The source itself records the finished run.
    auto source = ConnectThroughTds(*server_);
    const auto rows = ReadStatusRows(*source);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].valInt, 2);
    EXPECT_TRUE(rows[0].memoNull);
    EXPECT_GE(rows[0].valFloat, status[3].real);
    EXPECT_LE(rows[0].valFloat, after + 1.0 / 86400);
}

INSTANTIATE_TEST_SUITE_P(Mp3, CompleteMsSqlBackup, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithMp3" : "WithoutMp3"; });

// ---------------------------------------------------------------------------
// The status record, written through TDS: created by the first run, updated
// in place by the next ones.

TEST_F(MsSqlBackup, StatusRowIsCreatedOnceAndThenUpdatedInPlace) {
    CreateSeedSchema(seed_, false);
    StartServer();
    WriteIniFile(ini_, *server_);
    auto source = ConnectThroughTds(*server_);
    ASSERT_TRUE(ReadStatusRows(*source).empty());

    const RunResult first = Backup();
    ASSERT_EQ(first.exitStatus, 0) << first.out;
    const auto created = ReadStatusRows(*source);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].parName, "TunoxBackup");
    EXPECT_EQ(created[0].valInt, 2);
    EXPECT_TRUE(created[0].memoNull);

    // An existing row keeps its name: only status, memo and time are written.
    {
        TZQuery query(source.get());
        Exec(query, "UPDATE param SET ParName = N'renamed by hand' WHERE ParNr = 8");
    }
    const RunResult second = Backup();
    ASSERT_EQ(second.exitStatus, 0) << second.out;
    const auto updated = ReadStatusRows(*source);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].id, created[0].id);
    EXPECT_EQ(updated[0].parName, "renamed by hand");
    EXPECT_EQ(updated[0].valInt, 2);
    EXPECT_GE(updated[0].valFloat, created[0].valFloat);
    // The second backup holds the row as the second run started it.
    RawSqlite stored(backup_);
    const auto copied = stored.Rows("SELECT ID, ValInt, ParName FROM param WHERE ParNr = 8");
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0][0].integer, created[0].id);
    EXPECT_EQ(copied[0][1].integer, 1);
    EXPECT_EQ(copied[0][2].bytes, "renamed by hand");

    // A failure later fills the memo of the same row.
    {
        TZQuery query(source.get());
        Exec(query, "UPDATE param SET ValText = N'V9.0.1' WHERE ParNr = 1");
    }
    const RunResult failed = Backup();
    EXPECT_EQ(failed.exitStatus, 1);
    const auto recorded = ReadStatusRows(*source);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].id, created[0].id);
    EXPECT_EQ(recorded[0].valInt, 3);
    EXPECT_EQ(recorded[0].memo,
              "Error: this database cannot backup with this TunoxBackup program!\n"
              " database version: V9.0 <> TunoxBackup version V4.3\n"
              " please update this program \"TunoxBackup\".\n");
}

// ---------------------------------------------------------------------------
// The version check's failure groups: their lines, the status record
// "failed" with the lines as memo, exit status 1 and no backup file.

TEST_F(MsSqlBackup, VersionFailuresAreRecordedInTheSourceAndLeaveNoFile) {
    auto mismatch = [](const std::string& shown) {
        return Lines{"Error: this database cannot backup with this TunoxBackup program!",
                     " database version: " + shown + " <> TunoxBackup version V4.3",
                     " please update this program \"TunoxBackup\"."};
    };
    const Lines wrong{"Error: wrong database version!", CheckLine};
    const struct {
        const char* version;  // nullptr: no version row at all
        Lines group;
    } cases[] = {
        {nullptr, {"Error: cannot read the database version!", CheckLine}},
        {"V4.3", wrong},
        {"V4.3.26100.1", wrong},
        {"", wrong},
        {"v4.3.26100", mismatch("v4.3")},
        {"V4.4.26100", mismatch("V4.4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no version row");
        TempDirectory dir;
        seed_ = dir.File("source.sqlite");
        CreateSeedSchema(seed_, false);
        ExecOnSeed(seed_, {c.version == nullptr
                               ? std::string("DELETE FROM param WHERE ParNr = 1")
                               : "UPDATE param SET ValText = '" + std::string(c.version) + "' WHERE ParNr = 1"});
        StartServer();
        WriteIniFile(ini_, *server_);

        const RunResult result = Backup();
        EXPECT_EQ(result.Lines(), RunLines(c.group)) << result.out;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_FALSE(BackupLeftBehind());
        auto source = ConnectThroughTds(*server_);
        const auto status = ReadStatusRows(*source);
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0].valInt, 3);
        EXPECT_EQ(status[0].parName, "TunoxBackup");
        EXPECT_FALSE(status[0].memoNull);
        EXPECT_EQ(status[0].memo, MemoOfLines(c.group));
        source.reset();
        server_.reset();
    }
}

// ---------------------------------------------------------------------------
// A login that the server refuses: the four lines of a failed connect, the
// server's own reason, no status record, no file. The [DB_Properties] reach
// the login too: a TDS version that the server does not speak is refused.

TEST_F(MsSqlBackup, RefusedLoginPrintsFourLinesAndWritesNoRecord) {
    CreateSeedSchema(seed_, false);
    StartServer();
    const struct {
        const char* name;
        std::string password, properties, database, reason;
    } cases[] = {
        {"wrong password", "Wrong-Secret-4711", "", kDatabase, "Login failed for user 'tunox_backup'."},
        {"unknown database", kPassword, "", "NoSuchDatabase", "Cannot open database \"NoSuchDatabase\""},
        {"TDS 7.1 asked by a property", kPassword, "tds_version=7.1\n", kDatabase, "This server speaks TDS 7.2 to 7.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIniFile(ini_, *server_, c.password, c.properties, c.database);
        const RunResult result = Backup();
        const Lines lines = result.Lines();
        ASSERT_EQ(lines.size(), 2 + 4 + 1u) << result.out;
        EXPECT_EQ(
            Lines(lines.begin(), lines.begin() + 5),
            (Lines{"Use INI file: " + ini_, "AutoBackup: " + backup_, "Error: cannot connect to database (SQL-Server)!",
                   CheckLine,
                   " FreeTDS_MsSQL>=2005:" + server_->Host() + ":" + std::to_string(server_->Port()) + ":" + kUser}));
        EXPECT_TRUE(StartsWith(lines[5], " ")) << lines[5];
        EXPECT_NE(lines[5].find(c.reason), std::string::npos) << lines[5];
        EXPECT_EQ(lines[6], "AutoBackup finish.");
        EXPECT_EQ(result.out.find(c.password), std::string::npos) << result.out;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_FALSE(BackupLeftBehind());
    }
    auto source = ConnectThroughTds(*server_);
    EXPECT_TRUE(ReadStatusRows(*source).empty());

    // The same INI file with the right login, and a TDS version that the
    // server speaks, backs up.
    WriteIniFile(ini_, *server_, kPassword, "tds_version=7.3\n");
    const RunResult result = Backup();
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.Lines(), RunLines({}));
}

// ---------------------------------------------------------------------------
// A statement that fails during the copy ends the run through the
// exception report: no backup file, the status stays "started". A value
// that the server cannot send ends its result early on the wire exactly
// like a complete one; the rows before it must not pass for the whole table.

TEST_F(MsSqlBackup, StatementErrorDuringTheCopyEndsTheRunWithNoFileLeft) {
    const struct {
        const char* name;
        std::vector<std::string> statements;
        const char* reason;  // the server's message, in the report
    } cases[] = {
        {"a value that does not fit its column, after two good rows",
         {"INSERT INTO kiste (ID, Bezeichnung) VALUES (101, 'first'), (102, 'second'), (103, 'third')",
          "UPDATE kiste SET IDGUID = '" + std::string(60, 'x') + "' WHERE ID = 103"},
         "does not fit its column"},
        {"a text in an integer column, in the last of many rows",
         {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
          "INSERT INTO historie (ID, Bezeichnung) SELECT i, 'row ' || i FROM n",
          "UPDATE historie SET Geloescht = 'yes' WHERE ID = 500"},
         "Conversion failed"},
        {"a catalogue table missing", {"DROP TABLE kiste"}, "no such table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        seed_ = dir.File("source.sqlite");
        CreateSeedSchema(seed_, false);
        ExecOnSeed(seed_, c.statements);
        StartServer();
        WriteIniFile(ini_, *server_);

        const RunResult result = Backup();
        const Lines lines = result.Lines();
        ASSERT_GE(lines.size(), 3u) << result.out;
        EXPECT_EQ(lines[0], "Use INI file: " + ini_);
        EXPECT_EQ(lines[1], "AutoBackup: " + backup_);
        EXPECT_TRUE(StartsWith(lines[2], "Exception at ")) << result.out;
        EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("AutoBackup finish."), std::string::npos) << result.out;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_FALSE(BackupLeftBehind());
        auto source = ConnectThroughTds(*server_);
        const auto status = ReadStatusRows(*source);
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0].valInt, 3);  // the failure, with its report
        EXPECT_TRUE(status[0].memo.starts_with("Exception at ")) << status[0].memo;
        source.reset();
        server_.reset();
    }
}

}  // namespace
}  // namespace tunox::test::mssql
