// The pipelined table copy on SQLite files at both ends: every row arrives
// in order through a queue far smaller than the tables, and a failure on
// either side mid-table ends the copy with that failure and no thread left
// behind.

#include "database/backup/table_copy_pipeline.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "database/backup/table_copy.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "support/query_helpers.h"
#include "support/temp_directory.h"

namespace tunox {
namespace {

// A queue that holds a few rows at most, so that both threads wait on it
// again and again.
constexpr QueueLimits kTinyQueue{3, 1};

class TableCopyPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto [connection, file] :
             {std::pair{&sourceConnection, "source.sq3"}, std::pair{&backupConnection, "backup.sq3"}}) {
            connection->Protocol = "sqlite-3";
            connection->Database = dir.File(file);
            connection->Connect();
        }
    }

    // Fills `table` of the source with `rows` rows of (ID, IDGUID, Menge,
    // Bild): IDGUID NULL in every third row, a blob of a few hundred bytes.
    void FillSource(const std::string& table, int rows, const std::string& mengeType = "INTEGER") {
        test::Exec(source, "CREATE TABLE " + table + " (ID INTEGER PRIMARY KEY, IDGUID VARCHAR(38), Menge " +
                               mengeType + ", Bild BLOB)");
        test::Exec(source, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(rows) + ") INSERT INTO " + table +
                               " SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE printf('{G%d}', i) END, i * 7, "
                               "randomblob(100 + i % 400) FROM n");
    }

    std::vector<TableCopyPlan> Plan(const std::vector<std::string>& tables) {
        std::vector<TableCopyPlan> plan;
        for (const std::string& table : tables) plan.push_back({table, BackupColumns(backup, table)});
        return plan;
    }

    std::vector<std::string> Texts(TZConnection& connection, const std::string& sql) {
        TZQuery query(&connection);
        test::OpenSql(query, sql);
        std::vector<std::string> texts;
        for (; !query.Eof(); query.Next()) texts.push_back(query.Fields(0).AsString());
        return texts;
    }

    test::TempDirectory dir;
    TZConnection sourceConnection, backupConnection;
    TZQuery source{&sourceConnection};
    TZQuery backup{&backupConnection};
};

TEST_F(TableCopyPipelineTest, EveryRowArrivesInOrderThroughASmallQueue) {
    FillSource("a", 2000);
    FillSource("b", 0);
    FillSource("c", 7);
    for (const char* table : {"a", "b", "c"})
        test::Exec(backup,
                   std::string("CREATE TABLE ") + table +
                       " (ID INTEGER PRIMARY KEY, Bild BLOB, OnlyBackup TEXT, Menge INTEGER, IDGUID VARCHAR(38))");

    test::Exec(backup, "BEGIN");  // one transaction, as in the backup
    {
        TableCopyPipeline pipeline(Plan({"a", "b", "c"}), source, dbtSQLite, kTinyQueue);
        for (const char* table : {"a", "b", "c"}) pipeline.WriteNextTable(backup, table);
        pipeline.Finish();
    }

    test::Exec(backup, "COMMIT");
    test::Exec(backup, "ATTACH DATABASE '" + dir.File("source.sq3") + "' AS src");
    for (const char* table : {"a", "b", "c"}) {
        SCOPED_TRACE(table);
        const std::string t(table);
        // The same rows, value for value, except where the source's IDGUID was NULL.
        EXPECT_EQ(Texts(backupConnection, "SELECT count(*) FROM " + t),
                  Texts(backupConnection, "SELECT count(*) FROM src." + t));
        EXPECT_EQ(
            Texts(backupConnection, "SELECT count(*) FROM " + t + " b JOIN src." + t +
                                        " s ON s.ID = b.ID AND s.Menge IS b.Menge AND s.Bild IS b.Bild "
                                        "AND (s.IDGUID IS b.IDGUID OR s.IDGUID IS NULL AND length(b.IDGUID) = 38)"),
            Texts(backupConnection, "SELECT count(*) FROM src." + t));
        EXPECT_EQ(Texts(backupConnection, "SELECT count(*) FROM " + t + " WHERE OnlyBackup IS NOT NULL"),
                  std::vector<std::string>{"0"});
        // Appended in the source's order.
        EXPECT_EQ(
            Texts(backupConnection, "SELECT group_concat(ID) FROM (SELECT ID FROM " + t + " ORDER BY rowid)"),
            Texts(backupConnection, "SELECT group_concat(ID) FROM (SELECT ID FROM src." + t + " ORDER BY rowid)"));
    }
    EXPECT_EQ(Texts(backupConnection, "SELECT count(DISTINCT IDGUID) FROM a"), std::vector<std::string>{"2000"});
}

TEST_F(TableCopyPipelineTest, FailureOnEitherSideMidTableEndsTheCopyWithThatFailure) {
    struct Case {
        const char* name;
        const char* sourceMenge;  // what row 700 of the source holds in Menge
        const char* backupTable;
        const char* message;  // a part of the failure's text
        int code;             // the failure's code (0: the layer's own, without one)
    };
    const Case cases[] = {
        // The reader cannot read the value as the integer its column says.
        {"reading", "'many'", "CREATE TABLE a (ID INTEGER PRIMARY KEY, Menge INTEGER)", "many", 0},
        // The writer's insert is refused by the backup table.
        {"writing", "7", "CREATE TABLE a (ID INTEGER PRIMARY KEY, Menge INTEGER UNIQUE)", "UNIQUE",
         SQLITE_CONSTRAINT_UNIQUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Exec(source, "DROP TABLE IF EXISTS a");
        test::Exec(backup, "DROP TABLE IF EXISTS a");
        FillSource("a", 3000);
        test::Exec(source, std::string("UPDATE a SET Menge = ") + c.sourceMenge + " WHERE ID = 700");
        test::Exec(backup, c.backupTable);
        test::Exec(backup, "BEGIN");

        std::string failure;
        int code = -1;
        {
            TableCopyPipeline pipeline(Plan({"a"}), source, dbtSQLite, kTinyQueue);
            try {
                pipeline.WriteNextTable(backup, "a");
                pipeline.Finish();
            } catch (const EDatabaseError& error) {
                failure = error.what();
                code = error.ErrorCode();
            }
        }  // the reader is joined here, wherever it stood
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        EXPECT_EQ(code, c.code);
        // The rows before the failing one were written; none after it.
        EXPECT_EQ(Texts(backupConnection, "SELECT count(*) || ' ' || max(ID) FROM a"),
                  std::vector<std::string>{"699 699"});
        test::Exec(backup, "ROLLBACK");
    }
}

TEST_F(TableCopyPipelineTest, MissingSourceTableFailsWhenTheWriterReachesIt) {
    FillSource("a", 50);
    test::Exec(backup, "CREATE TABLE a (ID INTEGER PRIMARY KEY)");
    test::Exec(backup, "CREATE TABLE missing (ID INTEGER PRIMARY KEY)");
    std::atomic<bool> afterLastRow{false};
    {
        TableCopyPipeline pipeline(Plan({"a", "missing"}), source, dbtSQLite, kTinyQueue, [&] { afterLastRow = true; });
        pipeline.WriteNextTable(backup, "a");  // the table before is copied whole
        EXPECT_EQ(Texts(backupConnection, "SELECT count(*) FROM a"), std::vector<std::string>{"50"});
        EXPECT_THROW(pipeline.WriteNextTable(backup, "missing"), EDatabaseError);
    }
    EXPECT_FALSE(afterLastRow) << "the reading failed: the source's part is not done";
}

// The source's part ends with its last row, whatever the writer still has
// to do: here it has not taken a single row yet.
TEST_F(TableCopyPipelineTest, StepAfterTheLastRowRunsBeforeTheWriterTakesTheRows) {
    FillSource("a", 300);
    FillSource("b", 20);
    for (const char* table : {"a", "b"})
        test::Exec(backup, std::string("CREATE TABLE ") + table + " (ID INTEGER PRIMARY KEY)");
    std::atomic<int> afterLastRow{0};
    TableCopyPipeline pipeline(Plan({"a", "b"}), source, dbtSQLite, kCopyQueueLimits, [&] { ++afterLastRow; });
    for (int attempt = 0; attempt < 1000 && afterLastRow == 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(afterLastRow, 1);
    for (const char* table : {"a", "b"}) pipeline.WriteNextTable(backup, table);
    pipeline.Finish();
    EXPECT_EQ(afterLastRow, 1);
    EXPECT_EQ(Texts(backupConnection, "SELECT count(*) FROM a"), std::vector<std::string>{"300"});
    EXPECT_EQ(Texts(backupConnection, "SELECT count(*) FROM b"), std::vector<std::string>{"20"});
}

}  // namespace
}  // namespace tunox
