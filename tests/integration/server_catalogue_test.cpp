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

class PostgresCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        test::ConnectTo(connection, test::ServerEngines()[0]);
        Exec(query, "DROP SCHEMA IF EXISTS tunox_other CASCADE");
        Exec(query, "DROP TABLE IF EXISTS catparam, \"CatMixed\", catxtree");
        Exec(query, "CREATE TABLE catparam (ID INTEGER, Foto_ID INTEGER)");
        Exec(query, "CREATE TABLE \"CatMixed\" (a INTEGER)");
        Exec(query, "CREATE TABLE catxtree (a INTEGER)");
        Exec(query, "CREATE SCHEMA tunox_other");
        Exec(query, "CREATE TABLE tunox_other.catelsewhere (a INTEGER)");
    }
    void TearDown() override {
        Exec(query, "DROP SCHEMA IF EXISTS tunox_other CASCADE");
        Exec(query, "DROP TABLE IF EXISTS catparam, \"CatMixed\", catxtree");
    }
    TZConnection connection;
    TZQuery query{&connection};
};

TEST_F(PostgresCatalogue, TableExistsLooksInPublicWithTheLowerCasedName) {
    const std::pair<const char*, bool> cases[] = {
        {"catparam", true},      {"CatParam", true},  {"cat_tree", true},  {"catelsewhere", false},
        {"CatMixed", false},  // the name is lower-cased, the table's is not
        {"missing", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(TableExists(query, name, dbtPostgreSQL), expected) << name;
}

TEST_F(PostgresCatalogue, FieldExistsReadsTheColumnsOfTheLowerCasedTable) {
    EXPECT_TRUE(FieldExists(query, "CatParam", "Foto_ID", dbtPostgreSQL));
    EXPECT_TRUE(FieldExists(query, "catparam", "id", dbtPostgreSQL));
    EXPECT_FALSE(FieldExists(query, "catparam", "nope", dbtPostgreSQL));
    EXPECT_FALSE(FieldExists(query, "catelsewhere", "a", dbtPostgreSQL));
}

class MysqlCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        test::ConnectTo(connection, test::ServerEngines()[1]);
        Exec(query, "DROP TABLE IF EXISTS catparam, catxtree");
        Exec(query, "CREATE TABLE catparam (ID INTEGER, Foto_ID INTEGER)");
        Exec(query, "CREATE TABLE catxtree (a INTEGER)");
    }
    void TearDown() override { Exec(query, "DROP TABLE IF EXISTS catparam, catxtree"); }
    TZConnection connection;
    TZQuery query{&connection};
};

TEST_F(MysqlCatalogue, TableExistsUsesShowTablesLike) {
    const std::pair<const char*, bool> cases[] = {
        {"catparam", true}, {"cat_tree", true}, {"cat%", true}, {"missing", false}, {"catparam2", false}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(TableExists(query, name, dbtMySQL), expected) << name;
}

TEST_F(MysqlCatalogue, ANameWithQuotesStaysAName) {
    // SHOW TABLES takes no placeholder: the name goes as an escaped literal.
    for (const char* name : {"x' OR '1'='1", "catparam'; DROP TABLE catparam; --", "cat\\", "\\'"})
        EXPECT_FALSE(TableExists(query, name, dbtMySQL)) << name;
    EXPECT_TRUE(TableExists(query, "catparam", dbtMySQL));
}

TEST_F(MysqlCatalogue, FieldExistsIgnoresLetterCase) {
    EXPECT_TRUE(FieldExists(query, "catparam", "foto_id", dbtMySQL));
    EXPECT_FALSE(FieldExists(query, "catparam", "Foto", dbtMySQL));
    EXPECT_FALSE(FieldExists(query, "missing", "ID", dbtMySQL));
}

TEST_F(MysqlCatalogue, AServerErrorPassesToTheCaller) {
    // The Firebird statement means nothing to MariaDB.
    EXPECT_THROW(TableExists(query, "catparam", dbtFirebird), EDatabaseError);
}

}  // namespace
}  // namespace tunox
