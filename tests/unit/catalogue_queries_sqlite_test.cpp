/*
 * Tests the catalogue lookups TableExists and FieldExists against an SQLite file holding ordinary,
 * empty and temporary tables and an index. It also tests the LIMIT line that AddLimitClause and
 * AddLimitClause2 append to a query. Each lookup takes the caller's query and a dialect code, and
 * the tests check that the caller's text and its pending insert survive the lookup.
 */
#include <gtest/gtest.h>

#include "database/catalogue_queries.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "support/query_helpers.h"
#include "support/temp_directory.h"

namespace tunox {
namespace {

using test::Exec;

class SqliteCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        connection.Protocol = "sqlite-3";
        connection.Database = dir.File("catalogue.sq3");
        connection.Connect();
        Exec(query, "CREATE TABLE mp3 (ID INTEGER PRIMARY KEY, Foto_ID INTEGER, Titel VARCHAR(50))");
        Exec(query, "CREATE TABLE treeXtyp (ID INTEGER)");
        Exec(query, "CREATE TABLE leer (A INTEGER, B TEXT)");
        Exec(query, "CREATE TEMP TABLE nurtemp (X INTEGER)");
        Exec(query, "CREATE TABLE basis (Y INTEGER)");
        Exec(query, "CREATE INDEX idx_on_basis ON basis (Y)");
    }
    test::TempDirectory dir;
    TZConnection connection;
    TZQuery query{&connection};
};

TEST_F(SqliteCatalogue, TableExistsComparesWithLike) {
    const std::pair<const char*, bool> cases[] = {
        {"mp3", true},   {"MP3", true},           {"tree_typ", true}, {"tree%", true}, {"nurtemp", true},
        {"basis", true}, {"idx_on_basis", false}, {"missing", false}, {"mp", false},
    };
    // Names are matched with LIKE, so case is ignored and _ and % act as wildcards: tree_typ finds
    // treeXtyp. A temporary table counts and an index does not, and mp matches nothing because no
    // wildcard extends it.
    for (const auto& [name, expected] : cases) EXPECT_EQ(TableExists(query, name, dbtSQLite), expected) << name;
}

TEST_F(SqliteCatalogue, FieldExistsFindsColumnsIgnoringCase) {
    EXPECT_TRUE(FieldExists(query, "mp3", "foto_id", dbtSQLite));
    EXPECT_TRUE(FieldExists(query, "mp3", "TITEL", dbtSQLite));
    EXPECT_FALSE(FieldExists(query, "mp3", "Foto", dbtSQLite));
    EXPECT_TRUE(FieldExists(query, "leer", "A", dbtSQLite));  // an empty table has its columns too
    EXPECT_TRUE(FieldExists(query, "leer", "b", dbtSQLite));
    EXPECT_FALSE(FieldExists(query, "missing", "A", dbtSQLite));
}

TEST_F(SqliteCatalogue, TheCallersQueryStaysUntouched) {
    // The query is left mid-insert with an unposted value; after both lookups it must still post
    // and keep its one line of text.
    test::OpenSql(query, "SELECT * FROM mp3");
    query.Append();
    query.FieldByName("Titel").SetAsString("x");
    EXPECT_TRUE(TableExists(query, "mp3", dbtSQLite));
    EXPECT_TRUE(FieldExists(query, "mp3", "Titel", dbtSQLite));
    query.Post();
    EXPECT_EQ(query.SQL.Count(), 1);
    EXPECT_EQ(query.SQL[0], "SELECT * FROM mp3");
}

TEST_F(SqliteCatalogue, AnUnknownDbTypeSendsNothing) {
    // Not connected: any statement would throw.
    TZConnection disconnected;
    TZQuery idle(&disconnected);
    // The codes 8, -1 and 100 return false without touching the connection, while dbtSQLite on the
    // same idle query throws, which shows the unknown codes never reached it.
    for (TDbType type : {8, -1, 100}) {
        EXPECT_FALSE(TableExists(idle, "mp3", type)) << type;
        EXPECT_FALSE(FieldExists(idle, "mp3", "ID", type)) << type;
    }
    EXPECT_THROW(TableExists(idle, "mp3", dbtSQLite), EDatabaseError);
}

TEST_F(SqliteCatalogue, ARejectedStatementPassesItsError) {
    // Only the catalogue says the view exists; reading it fails.
    Exec(query, "CREATE VIEW kaputt AS SELECT * FROM leer");
    Exec(query, "DROP TABLE leer");
    // FieldExists has to read from the view, and that read's failure leaves as EDatabaseError
    // instead of a false result.
    EXPECT_THROW(FieldExists(query, "kaputt", "A", dbtSQLite), EDatabaseError);
}

TEST(AddLimitClause, AddsTheLineExceptForFirebirdAndTheMsFamily) {
    const std::pair<TDbType, bool> cases[] = {{0, true},  {1, true},  {2, false}, {3, true}, {4, false},
                                              {5, false}, {6, false}, {7, false}, {8, true}, {-1, true}};
    // Codes 2 and 4 to 7 get no line; 0, 1, 3 and the out-of-range 8 and -1 get LIMIT 1 OFFSET 0
    // as a third line, and both functions behave the same.
    for (const auto& [type, adds] : cases) {
        for (auto* add : {&AddLimitClause, &AddLimitClause2}) {
            TZQuery query;
            query.SQL.Add("SELECT *");
            query.SQL.Add("FROM t");
            add(query, type);
            ASSERT_EQ(query.SQL.Count(), adds ? 3 : 2) << type;
            if (adds) {
                EXPECT_EQ(query.SQL[2], "LIMIT 1 OFFSET 0");
            }
            EXPECT_EQ(query.SQL[1], "FROM t");
        }
    }
}

}  // namespace
}  // namespace tunox
