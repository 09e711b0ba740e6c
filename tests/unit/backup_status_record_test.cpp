/*
 * Tests WriteBackupRecord against an SQLite source file in a temporary directory; the record lives
 * in the param row that has ParNr 8. The fixture points the module's shared SourceConnection at
 * that file, so the DatabaseModule member must exist before SetUp runs. The first call inserts the
 * row with ParName TunoxBackup. Later calls change only the status in ValInt, the time in ValFloat
 * and the message in ValMemo. When param is missing, one line goes to standard output and nothing
 * is created.
 */
#include "database/backup/backup_status_record.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "database/module_state.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/temp_directory.h"
#include "util/date_time_number.h"

namespace tunox {
namespace {

using test::Exec;
using test::OpenSql;

// Row 8 of param in an SQLite source, which is enough to watch the record
// being created and updated.
class BackupStatusRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        SourceConnection->Protocol = "sqlite-3";
        SourceConnection->Database = dir_.File("source.sq3");
        SourceConnection->Connect();
        SourceDbType = dbtSQLite;
    }

    void CreateParam() {
        TZQuery query(SourceConnection.get());
        // Bemerkung has a default so the test can see that the insert names only its own columns
        // and leaves the rest to their defaults.
        Exec(query,
             "CREATE TABLE param (ID INTEGER NOT NULL PRIMARY KEY, IDGUID VARCHAR(38), ParNr INTEGER, "
             "ParName VARCHAR(40), ValInt INTEGER, ValFloat DOUBLE, ValText VARCHAR(250), ValMemo TEXT, "
             "Bemerkung TEXT DEFAULT 'kept')");
    }

    struct Row {
        std::int64_t id, valInt;
        std::string parName, memo, bemerkung;
        bool memoNull;
        double valFloat;
    };
    // Reads every ParNr 8 row in ID order, so a test can check both that there is a single row and
    // which of several rows changed.
    std::vector<Row> Rows8() {
        TZQuery query(SourceConnection.get());
        OpenSql(query, "SELECT * FROM param WHERE ParNr=8 ORDER BY ID");
        std::vector<Row> rows;
        for (; !query.Eof(); query.Next())
            rows.push_back({query.FieldByName("ID").AsLargeInt(), query.FieldByName("ValInt").AsLargeInt(),
                            query.FieldByName("ParName").AsString(), query.FieldByName("ValMemo").AsString(),
                            query.FieldByName("Bemerkung").AsString(), query.FieldByName("ValMemo").IsNull(),
                            query.FieldByName("ValFloat").AsFloat()});
        return rows;
    }

    DatabaseModule module_;
    test::TempDirectory dir_;
};

TEST_F(BackupStatusRecordTest, FirstCallCreatesTheRowLaterCallsUpdateIt) {
    CreateParam();
    const double before = NowAsDateTime();
    WriteBackupRecord(bsStarted, nullptr);
    auto rows = Rows8();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].valInt, 1);
    EXPECT_EQ(rows[0].parName, "TunoxBackup");
    EXPECT_TRUE(rows[0].memoNull);
    EXPECT_EQ(rows[0].bemerkung, "kept");  // columns not written get their defaults
    // ValFloat holds the time as a day number, bounded here by readings taken just before and just
    // after the call.
    EXPECT_GE(rows[0].valFloat, before);
    EXPECT_LE(rows[0].valFloat, NowAsDateTime());

    TZQuery query(SourceConnection.get());
    Exec(query, "UPDATE param SET ParName = 'renamed' WHERE ParNr = 8");
    TStringList lines;
    lines.Add("Error: wrong database version!");
    lines.Add(" second");
    lines.Add(" third");
    // The failed status is stored as 3, and the message lines are joined with a newline after each
    // one, the last included.
    WriteBackupRecord(bsFailed, &lines);
    rows = Rows8();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].valInt, 3);
    // The name stays renamed, so an update leaves ParName alone.
    EXPECT_EQ(rows[0].parName, "renamed");
    EXPECT_FALSE(rows[0].memoNull);
    EXPECT_EQ(rows[0].memo, "Error: wrong database version!\n second\n third\n");

    WriteBackupRecord(bsFinished, nullptr);
    rows = Rows8();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].valInt, 2);
    EXPECT_TRUE(rows[0].memoNull);  // NULL again
}

TEST_F(BackupStatusRecordTest, OnlyTheFirstOfSeveralRowsIsUpdated) {
    CreateParam();
    TZQuery query(SourceConnection.get());
    // Two rows already carry ParNr 8; only the one with ID 5, first in ID order here, takes the
    // finished status 2.
    Exec(query, "INSERT INTO param (ID, ParNr, ValInt) VALUES (5, 8, 0), (6, 8, 0)");
    WriteBackupRecord(bsFinished, nullptr);
    const auto rows = Rows8();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].valInt, 2);
    EXPECT_EQ(rows[1].valInt, 0);
}

TEST_F(BackupStatusRecordTest, SourceWithoutParamGetsALineAndNothingWritten) {
    std::ostringstream captured;
    // Standard output is redirected into a string so the printed error line can be compared, then
    // restored before any check can fail.
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    WriteBackupRecord(bsStarted, nullptr);
    std::cout.rdbuf(saved);
    EXPECT_EQ(captured.str(), "Error: cannot find table \"param\" (SQL-Server)!\n");
    TZQuery query(SourceConnection.get());
    // An empty sqlite_master shows that no table was created in the source.
    OpenSql(query, "SELECT COUNT(*) AS n FROM sqlite_master");
    EXPECT_EQ(query.FieldByName("n").AsLargeInt(), 0);
}

}  // namespace
}  // namespace tunox
