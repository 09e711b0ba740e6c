// TableExists and FieldExists against the real servers.

#include <gtest/gtest.h>

#include "database/catalogue_queries.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "support/query_helpers.h"
#include "support/server_engines.h"

namespace tunox {
namespace {

using test::Exec;

// PostgresCatalogue connects to the first server engine, which its tests query in the PostgreSQL
// dialect. Every object name starts with the test prefix, and SetUp makes the tables that the
// cases look for.
class PostgresCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        test::ConnectTo(connection, test::ServerEngines()[0]);
        // Dropping first removes anything left by an interrupted run, so the CREATE statements do
        // not fail.
        Drop();
        Exec(query, "CREATE TABLE " + p + "param (ID INTEGER, Foto_ID INTEGER)");
        // The quoted name keeps its mixed case, unlike the other names, which PostgreSQL folds to
        // lower case.
        Exec(query, "CREATE TABLE \"" + p + "Mixed\" (a INTEGER)");
        // xtree makes the "_tree" case true: the test expects "_" to match any single character.
        Exec(query, "CREATE TABLE " + p + "xtree (a INTEGER)");
        // A table in a schema that is not on the default search path.
        Exec(query, "CREATE SCHEMA " + p + "other");
        Exec(query, "CREATE TABLE " + p + "other." + p + "elsewhere (a INTEGER)");
    }
    void TearDown() override { Drop(); }
    void Drop() {
        // CASCADE removes the schema together with its table.
        Exec(query, "DROP SCHEMA IF EXISTS " + p + "other CASCADE");
        Exec(query, "DROP TABLE IF EXISTS " + p + "param, \"" + p + "Mixed\", " + p + "xtree");
    }
    const std::string p = test::TestTablePrefix();
    TZConnection connection;
    TZQuery query{&connection};
};

TEST_F(PostgresCatalogue, TableExistsLooksOnTheSearchPathWithTheLowerCasedName) {
    const std::pair<std::string, bool> cases[] = {
        {p + "param", true},      {p + "PARAM", true},  {p + "_tree", true},
        {p + "elsewhere", false}, {p + "Mixed", false},  // the name is lower-cased, the table's is not
        {p + "missing", false},
    };
    // Each failure names the case that failed.
    for (const auto& [name, expected] : cases) EXPECT_EQ(TableExists(query, name, dbtPostgreSQL), expected) << name;
    // A schema on the search path, as "$user" is by default: its tables are
    // the ones that an unqualified name reads.
    Exec(query, "SET search_path TO " + p + "other, public");
    // With the other schema now first on the path, its table is found.
    EXPECT_TRUE(TableExists(query, p + "elsewhere", dbtPostgreSQL));
    // public stays on the path, so param is still found.
    EXPECT_TRUE(TableExists(query, p + "param", dbtPostgreSQL));
}

TEST_F(PostgresCatalogue, FieldExistsReadsTheColumnsOfTheLowerCasedTable) {
    // "Param" is lowered to the table param, and the column created as Foto_ID is found.
    EXPECT_TRUE(FieldExists(query, p + "Param", "Foto_ID", dbtPostgreSQL));
    // ID was created unquoted and so is stored as id.
    EXPECT_TRUE(FieldExists(query, p + "param", "id", dbtPostgreSQL));
    EXPECT_FALSE(FieldExists(query, p + "param", "nope", dbtPostgreSQL));
    // elsewhere's schema is not on the default path, so its column is not found.
    EXPECT_FALSE(FieldExists(query, p + "elsewhere", "a", dbtPostgreSQL));
}

class MysqlCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        test::ConnectTo(connection, test::ServerEngines()[1]);
        // Dropping first clears leftovers from an interrupted run.
        Exec(query, "DROP TABLE IF EXISTS " + p + "param, " + p + "xtree");
        Exec(query, "CREATE TABLE " + p + "param (ID INTEGER, Foto_ID INTEGER)");
        Exec(query, "CREATE TABLE " + p + "xtree (a INTEGER)");
    }
    void TearDown() override { Exec(query, "DROP TABLE IF EXISTS " + p + "param, " + p + "xtree"); }
    const std::string p = test::TestTablePrefix();
    TZConnection connection;
    TZQuery query{&connection};
};

TEST_F(MysqlCatalogue, TableExistsUsesShowTablesLike) {
    const std::pair<std::string, bool> cases[] = {
        {p + "param", true}, {p + "_tree", true}, {p + "%", true}, {p + "missing", false}, {p + "param2", false}};
    // "%" matches any table and "_" matches one character, while param2 shows that the name is not
    // matched as a prefix.
    for (const auto& [name, expected] : cases) EXPECT_EQ(TableExists(query, name, dbtMySQL), expected) << name;
}

TEST_F(MysqlCatalogue, ANameWithQuotesStaysAName) {
    // SHOW TABLES takes no placeholder: the name goes as an escaped literal.
    for (const std::string& name :
         {p + "x' OR '1'='1", p + "param'; DROP TABLE " + p + "param; --", p + "\\", std::string("\\'")})
        EXPECT_FALSE(TableExists(query, name, dbtMySQL)) << name;
    // After the hostile names, the connection still works and the param table is still there.
    EXPECT_TRUE(TableExists(query, p + "param", dbtMySQL));
}

TEST_F(MysqlCatalogue, FieldExistsIgnoresLetterCase) {
    // The column was created as Foto_ID but is found as foto_id.
    EXPECT_TRUE(FieldExists(query, p + "param", "foto_id", dbtMySQL));
    EXPECT_FALSE(FieldExists(query, p + "param", "Foto", dbtMySQL));
    // A missing table gives false, not an error.
    EXPECT_FALSE(FieldExists(query, p + "missing", "ID", dbtMySQL));
}

TEST_F(MysqlCatalogue, AServerErrorPassesToTheCaller) {
    // The Firebird statement means nothing to MariaDB.
    EXPECT_THROW(TableExists(query, p + "param", dbtFirebird), EDatabaseError);
}

}  // namespace
}  // namespace tunox
