// The schema build in the MySQL dialect on MariaDB and in the PostgreSQL
// dialect on PostgreSQL: every table, index and foreign key is made, counted
// in the server's own catalogue, and a second build adds nothing and raises
// nothing. Each test builds in a database of its own, dropped afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "database/db_version.h"
#include "database/module_state.h"
#include "database/schema/foreign_key_catalogue.h"
#include "database/schema/foreign_key_creation.h"
#include "database/schema/schema_builder.h"
#include "database/schema/tables/table_definitions.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/schema_expectations.h"
#include "support/server_engines.h"
#include "util/text.h"

namespace tunox {
namespace {

using test::Exec;
using test::OpenSql;
using test::ServerEngine;

class SchemaOnServer : public ::testing::TestWithParam<ServerEngine> {
protected:
    bool IsPostgreSQL() const { return GetParam().envPrefix == "PG"; }
    TDbType DbType() const { return IsPostgreSQL() ? dbtPostgreSQL : dbtMySQL; }

    void SetUp() override {
        // TableList and HasMp3Table live outside the fixture. They are saved here and restored in
        // TearDown, so the list and flag this test sets up do not reach later tests; InitTableList
        // then fills a fresh list for the build.
        savedList_ = std::move(TableList);
        savedMp3_ = HasMp3Table;
        InitTableList();
        // The flag is set so that the mp3 table is part of the build, which the foreign-key count
        // in the test body expects.
        HasMp3Table = true;

        test::ConnectTo(admin, GetParam());
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        // The process id and the clock ticks, cut to at most eight digits by the modulo, give each
        // run and each parallel process its own database name; for example, pid 4242 and ticks
        // ending in 12345678 give tunox_schema_4242_12345678.
        database = "tunox_schema_" + std::to_string(getpid()) + "_" + std::to_string(ticks % 100000000);
        // The database is created through the admin connection, because the tested connection's
        // login names this database and cannot connect until it exists.
        Exec(adminQuery, "CREATE DATABASE " + database);
        test::ServerLogin login = test::LoginFromEnvironment(GetParam().envPrefix);
        login.database = database;
        test::Configure(connection, GetParam().protocol, login);
        // The codepage is set before Connect so that it applies to the session that Connect opens.
        connection.ClientCodepage = GetParam().codepage;
        connection.Connect();
    }

    void TearDown() override {
        // The tested session is closed before the drop, since a server can refuse to drop a
        // database that still has a session (PostgreSQL does).
        connection.Disconnect();
        // The Connected check skips the drop when SetUp failed before the admin connection was
        // open.
        if (admin.Connected()) Exec(adminQuery, "DROP DATABASE IF EXISTS " + database);
        TableList = std::move(savedList_);
        HasMp3Table = savedMp3_;
    }

    // Column returns the first column of every row as text, in the order the server returns them.
    std::vector<std::string> Column(const std::string& sql) {
        TZQuery read(&connection);
        OpenSql(read, sql);
        std::vector<std::string> values;
        for (; !read.Eof(); read.Next()) values.push_back(read.Fields(0).AsString());
        return values;
    }
    // Set sorts the values and removes duplicates, so comparisons do not depend on the order in
    // which a catalogue lists its rows.
    std::set<std::string> Set(const std::string& sql) {
        const auto values = Column(sql);
        return {values.begin(), values.end()};
    }
    // PostgreSQL folds unquoted names to lower case.
    std::string Name(const std::string& name) const { return IsPostgreSQL() ? LowerCaseAscii(name) : name; }

    std::set<std::string> Tables() {
        // On PostgreSQL only the public schema is read; on MySQL DATABASE() is the current
        // database, which here is the one made for this test.
        return Set(IsPostgreSQL() ? "SELECT tablename FROM pg_tables WHERE schemaname='public'"
                                  : "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE()");
    }
    std::vector<std::string> ColumnsOf(const std::string& table) {
        // Ordering by ordinal position keeps the definition's column order, so the test checks the
        // order of columns as well as the names.
        return Column(IsPostgreSQL() ? "SELECT column_name FROM information_schema.columns WHERE table_schema='public' "
                                       "AND table_name='" +
                                           table + "' ORDER BY ordinal_position"
                                     : "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                       "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='" +
                                           table + "' ORDER BY ORDINAL_POSITION");
    }
    // The indexes that the schema routines name (all end in "_IX").
    std::set<std::string> Indexes() {
        // The C++ "\\_" reaches the server as \_, which makes LIKE match a literal underscore
        // rather than any single character. The suffix is lower case on PostgreSQL because
        // unquoted names are folded there.
        return Set(IsPostgreSQL()
                       ? "SELECT indexname FROM pg_indexes WHERE schemaname='public' AND indexname LIKE '%\\_ix'"
                       : "SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                         "TABLE_SCHEMA=DATABASE() AND INDEX_NAME LIKE '%\\_IX'");
    }
    std::set<std::string> UniqueIndexes() {
        // Primary keys are left out in both dialects: by indisprimary on PostgreSQL and by the
        // index name PRIMARY on MySQL. Unlike Indexes, this query is not limited to names ending
        // in _IX.
        return Set(IsPostgreSQL() ? "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid=i.indexrelid JOIN "
                                    "pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname='public' AND "
                                    "i.indisunique AND NOT i.indisprimary"
                                  : "SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                                    "TABLE_SCHEMA=DATABASE() AND NON_UNIQUE=0 AND INDEX_NAME<>'PRIMARY'");
    }
    std::set<std::string> ForeignKeys() {
        return Set(IsPostgreSQL() ? "SELECT conname FROM pg_constraint WHERE contype='f'"
                                  : "SELECT CONSTRAINT_NAME FROM information_schema.TABLE_CONSTRAINTS WHERE "
                                    "CONSTRAINT_SCHEMA=DATABASE() AND CONSTRAINT_TYPE='FOREIGN KEY'");
    }
    // Every key with its columns and actions, as the server reports it.
    std::set<std::string> ForeignKeyDetails() {
        // PostgreSQL reports each action as a one-letter code, and the update and delete codes are
        // joined with no separator; regclass prints the table name. MySQL reports rule names
        // joined by '/'. ExpectedForeignKeyDetails builds the same format.
        return Set(IsPostgreSQL()
                       ? "SELECT conname || ':' || conrelid::regclass || ':' || confrelid::regclass || ':' || "
                         "confupdtype::text || confdeltype::text FROM pg_constraint WHERE contype='f'"
                       : "SELECT CONCAT(CONSTRAINT_NAME, ':', TABLE_NAME, ':', REFERENCED_TABLE_NAME, ':', "
                         "UPDATE_RULE, '/', DELETE_RULE) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
                         "CONSTRAINT_SCHEMA=DATABASE()");
    }
    // ActionCode turns an action into the form the server reports it in. Any action not listed
    // gives "?", which matches no code that PostgreSQL reports, so such a key shows up as a
    // difference.
    std::string ActionCode(TDbForeignKey action) const {
        if (!IsPostgreSQL()) return ForeignKeyActionName(action);
        switch (action) {
            case dbfkRestrict:
                return "r";
            case dbfkSetNull:
                return "n";
            case dbfkCascade:
                return "c";
            default:
                return "?";
        }
    }

    // The index names the build makes: every index call of the table
    // procedures. (MySQL's test would pass over a single-column call whose
    // column an earlier index of the table holds; no table makes such a call.)
    std::set<std::string> ExpectedIndexes() {
        // Each name goes through Name so that it matches PostgreSQL's lower-cased catalogue.
        std::set<std::string> names;
        for (const auto& index : test::ExpectedIndexes(true)) names.insert(Name(index.name));
        return names;
    }
    std::set<std::string> ExpectedUniqueIndexes() {
        std::set<std::string> names;
        // Only entries flagged unique are kept. The server side lists every unique index except
        // the primary one, so any other unique index would also show up as a difference.
        for (const auto& index : test::ExpectedIndexes(true))
            if (index.unique) names.insert(Name(index.name));
        return names;
    }

    // The 93 fixed keys and the Foto_ID keys of every table that has that
    // column, as "name:table:referenced table:update,delete".
    std::set<std::string> ExpectedForeignKeyDetails() {
        std::set<std::string> keys;
        // For a PostgreSQL Foto_ID key, restrict on update gives "r" and set null on delete gives
        // "n", so the entry reads "<key name>:<table>:foto:rn"; on MySQL the two action names are
        // joined by "/".
        const std::string separator = IsPostgreSQL() ? "" : "/";
        for (const ForeignKeyEntry& key : FixedForeignKeys())
            keys.insert(Name(ForeignKeyName(std::string(key.Table), std::string(key.Column))) + ":" +
                        std::string(key.Table) + ":" + std::string(key.RefTable) + ":" + ActionCode(key.OnUpdate) +
                        separator + ActionCode(key.OnDelete));
        for (const TableDefinition* table : AllTableDefinitions()) {
            // The foto table is skipped, so a Foto_ID column in it yields no expected key.
            if (table->Name == "foto") continue;
            for (const auto& column : test::ExpectedColumns(*table))
                if (column.name == "Foto_ID")
                    keys.insert(Name(ForeignKeyName(std::string(table->Name), "Foto_ID")) + ":" +
                                std::string(table->Name) + ":foto:" + ActionCode(dbfkRestrict) + separator +
                                ActionCode(dbfkSetNull));
        }
        return keys;
    }

    // Everything a build leaves in the server's catalogue.
    std::vector<std::string> CatalogueSnapshot() {
        // The snapshot lists each table with its comma-joined columns, then the index names, then
        // the key details. Each source is a sorted set, so two snapshots compare equal only when
        // these parts of the catalogue match.
        std::vector<std::string> lines;
        for (const auto& table : Tables()) {
            std::string columns;
            for (const auto& column : ColumnsOf(table)) columns += column + ",";
            lines.push_back(table + ":" + columns);
        }
        for (const auto& index : Indexes()) lines.push_back("index " + index);
        for (const auto& key : ForeignKeyDetails()) lines.push_back("key " + key);
        return lines;
    }

    // admin connects to the server without the test database, so it can create and drop that
    // database. Each query is declared after its connection, so it is destroyed before the
    // connection is.
    TZConnection admin;
    TZQuery adminQuery{&admin};
    std::string database;
    TZConnection connection;
    TZQuery query{&connection};

private:
    // Holds the table list from before the test until TearDown puts it back.
    std::unique_ptr<TStringList> savedList_;
    bool savedMp3_ = false;
};

TEST_P(SchemaOnServer, BuildsEveryTableIndexAndKeyAndASecondBuildAddsNothing) {
    // Close leaves the query with no open result before the catalogue reads that follow.
    CreateTables(query, DbType());
    query.Close();

    // Every table with the columns of its definition, in order.
    std::set<std::string> expectedTables;
    for (const TableDefinition* table : AllTableDefinitions()) {
        expectedTables.insert(std::string(table->Name));
        std::vector<std::string> expectedColumns;
        for (const auto& column : test::ExpectedColumns(*table)) expectedColumns.push_back(Name(column.name));
        // The table name is streamed with any failure, so a mismatch names its table.
        EXPECT_EQ(ColumnsOf(std::string(table->Name)), expectedColumns) << table->Name;
    }
    // Compared as a whole set, so a table the build makes with no definition fails as well.
    EXPECT_EQ(Tables(), expectedTables);

    const auto indexes = Indexes();
    EXPECT_EQ(indexes, ExpectedIndexes());
    // ExpectedIndexes comes from the same definitions the build uses, so this fixed count catches
    // a change that alters both sides at once.
    EXPECT_EQ(indexes.size(), 76u);
    EXPECT_EQ(UniqueIndexes(), ExpectedUniqueIndexes());

    const auto keys = ForeignKeyDetails();
    EXPECT_EQ(keys, ExpectedForeignKeyDetails());
    // 93 + 25 = 118 key names.
    EXPECT_EQ(ForeignKeys().size(), 93u + 25u);  // the fixed keys and the Foto_ID keys (mp3 included)

    if (IsPostgreSQL()) {
        // The PostgreSQL build creates a function named "IF", whose quoted name keeps its case.
        // There must be exactly one such function.
        EXPECT_EQ(Column("SELECT count(*) FROM pg_proc WHERE proname='IF'"), std::vector<std::string>{"1"});
        // The function must return its second argument when the condition holds and its third
        // otherwise, here with fractional values.
        EXPECT_EQ(Column("SELECT \"IF\"(1 < 2, 1.5, 2.5)"), std::vector<std::string>{"1.5"});
        EXPECT_EQ(Column("SELECT \"IF\"(1 > 2, 1.5, 2.5)"), std::vector<std::string>{"2.5"});
    }
    EXPECT_EQ(Column("SELECT ValText FROM param WHERE ParNr=1"), std::vector<std::string>{DbVersion});
    // The GUID is read before the second build so the two builds can be compared.
    const auto firstGuid = Column("SELECT IDGUID FROM param");

    const auto first = CatalogueSnapshot();
    // A second build over existing objects must not raise.
    EXPECT_NO_THROW(CreateTables(query, DbType()));
    query.Close();
    EXPECT_EQ(CatalogueSnapshot(), first);
    // The param table still has a single row after the second build, but its IDGUID has changed,
    // so the build rewrites that row rather than adding one.
    EXPECT_EQ(Column("SELECT count(*) FROM param"), std::vector<std::string>{"1"});
    EXPECT_NE(Column("SELECT IDGUID FROM param"), firstGuid);

    // The keys hold: a reference to a missing row is refused, and deleting
    // a referenced row sets the reference to NULL where the key says so.
    Exec(query, "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (3, 'Widerstand')");
    // The tree_typ row 3 goes in first so that this part's key has a row to refer to.
    Exec(query, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (7, 3, 'R 10k')");
    Exec(query, "INSERT INTO adr (ID, Bezeichnung) VALUES (5, 'Lieferant')");
    // No part with ID 99 exists, so the key refuses the insert.
    EXPECT_ANY_THROW(Exec(query, "INSERT INTO bauteilvariante (ID, Bauteil_ID) VALUES (1, 99)"));
    Exec(query, "INSERT INTO bauteilvariante (ID, Bauteil_ID, Adr_ID) VALUES (2, 7, 5)");
    // Row 2 still refers to adr 5. The count that follows expects this delete to clear Adr_ID
    // instead of being refused.
    Exec(query, "DELETE FROM adr WHERE ID=5");
    EXPECT_EQ(Column("SELECT count(*) FROM bauteilvariante WHERE Adr_ID IS NULL"), std::vector<std::string>{"1"});
    // Part 7 is still referenced by bauteilvariante row 2.
    EXPECT_ANY_THROW(Exec(query, "DELETE FROM bauteil WHERE ID=7"));  // RESTRICT
}

// One instance of the suite runs per server engine, named after the engine.
INSTANTIATE_TEST_SUITE_P(Servers, SchemaOnServer, ::testing::ValuesIn(test::ServerEngines()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tunox
