// The schema build as the backup uses it: CreateTables in the SQLite form on
// an empty file, compared with the table definitions.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/db_version.h"
#include "database/module_state.h"
#include "database/schema/index_catalogue.h"
#include "database/schema/schema_builder.h"
#include "database/schema/tables/table_definitions.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/schema_expectations.h"
#include "support/temp_directory.h"
#include "util/date_time_number.h"
#include "util/text.h"

namespace tunox {
namespace {

using test::Exec;
using test::OpenSql;

// The module state that the build reads: the table catalogue and the mp3
// flag, each restored afterwards.
class ModuleStateForBuild {
public:
    // The list is moved out before InitTableList builds a fresh one, so the build sees only the
    // catalogue.
    explicit ModuleStateForBuild(bool hasMp3) : savedList_(std::move(TableList)), savedMp3_(HasMp3Table) {
        InitTableList();
        HasMp3Table = hasMp3;
    }
    ~ModuleStateForBuild() {
        // Hands the saved list back to the module state.
        TableList = std::move(savedList_);
        HasMp3Table = savedMp3_;
    }
    ModuleStateForBuild(const ModuleStateForBuild&) = delete;
    ModuleStateForBuild& operator=(const ModuleStateForBuild&) = delete;

private:
    std::unique_ptr<TStringList> savedList_;
    bool savedMp3_;
};

class SqliteSchema : public ::testing::Test {
protected:
    // Each test connects to a new file in its own temporary directory.
    void SetUp() override {
        connection.Protocol = "sqlite-3";
        connection.Database = dir.File("backup.sq3");
        connection.Connect();
        Exec(query, "PRAGMA synchronous=OFF");  // speed only: the file is thrown away
    }

    // Reads through a query of its own, so the fixture's query stays as CreateTables left it.
    std::vector<std::string> Column(const std::string& sql, int column = 0) {
        TZQuery read(&connection);
        OpenSql(read, sql);
        std::vector<std::string> values;
        for (; !read.Eof(); read.Next()) values.push_back(read.Fields(column).AsString());
        return values;
    }

    std::set<std::string> TableNames() {
        auto names = Column("SELECT name FROM sqlite_master WHERE type='table'");
        return {names.begin(), names.end()};
    }

    // Every schema object with its stored statement, and every row of every
    // table, as text: what a second build must leave alone.
    std::vector<std::string> Snapshot(const std::string& skipTable) {
        std::vector<std::string> lines =
            Column("SELECT type || ' ' || name || ' ' || sql FROM sqlite_master ORDER BY name");
        for (const auto& table : TableNames()) {
            if (table == skipTable) continue;
            TZQuery read(&connection);
            // Ordered by ID, so the text does not depend on row order.
            OpenSql(read, "SELECT * FROM " + table + " ORDER BY ID");
            for (; !read.Eof(); read.Next()) {
                std::string row = table + ":";
                for (int i = 0; i < read.FieldCount(); ++i) row += read.Fields(i).AsString() + "|";
                lines.push_back(row);
            }
        }
        return lines;
    }

    // Checks the columns in order, and that there are no more and no fewer than expected.
    void CheckColumnsOf(const TableDefinition& table) {
        SCOPED_TRACE(std::string(table.Name));
        const auto expected = test::ExpectedColumns(table);
        TZQuery info(&connection);
        OpenSql(info, "PRAGMA table_info(" + std::string(table.Name) + ")");
        std::size_t i = 0;
        for (; !info.Eof(); info.Next(), ++i) {
            ASSERT_LT(i, expected.size());
            const auto& column = expected[i];
            EXPECT_EQ(info.FieldByName("name").AsString(), column.name);
            // SQLite reports the declared type in upper case ("Integer" too);
            // the stored statement below keeps it as written.
            EXPECT_EQ(info.FieldByName("type").AsString(), UpperCaseAscii(column.type)) << column.name;
            EXPECT_EQ(info.FieldByName("notnull").AsInteger(), column.notNull ? 1 : 0) << column.name;
            // The default is null exactly when the expected default text is empty.
            EXPECT_EQ(info.FieldByName("dflt_value").IsNull(), column.defaultValue.empty()) << column.name;
            EXPECT_EQ(info.FieldByName("dflt_value").AsString(), column.defaultValue) << column.name;
            EXPECT_EQ(info.FieldByName("pk").AsInteger(), column.primaryKey ? 1 : 0) << column.name;
        }
        EXPECT_EQ(i, expected.size());
    }

    // name -> "table:col1,col2:unique"
    std::map<std::string, std::string> Indexes() {
        // Field 2 of index_info is the column name, read in the index's column order.
        std::map<std::string, std::string> indexes;
        for (const auto& table : TableNames()) {
            TZQuery list(&connection);
            OpenSql(list, "PRAGMA index_list(" + table + ")");
            for (; !list.Eof(); list.Next()) {
                const std::string name = list.FieldByName("name").AsString();
                std::string columns;
                for (const auto& column : Column("PRAGMA index_info(" + name + ")", 2))
                    columns += (columns.empty() ? "" : ",") + column;
                indexes[name] = table + ":" + columns + ":" + (list.FieldByName("unique").AsInteger() ? "u" : "-");
            }
        }
        return indexes;
    }

    // Builds the same "table:columns:flag" text from the test data, so the two maps compare
    // directly.
    std::map<std::string, std::string> ExpectedIndexes(bool withMp3) {
        std::map<std::string, std::string> indexes;
        for (const auto& index : test::ExpectedIndexes(withMp3)) {
            std::string columns;
            for (const auto& column : index.columns) columns += (columns.empty() ? "" : ",") + column;
            indexes[index.name] = index.table + ":" + columns + ":" + (index.unique ? "u" : "-");
        }
        return indexes;
    }

    // Sums the rows of foreign_key_list over all tables.
    int ForeignKeyCount() {
        int count = 0;
        for (const auto& table : TableNames())
            count += static_cast<int>(Column("PRAGMA foreign_key_list(" + table + ")").size());
        return count;
    }

    // Declared before the connection, so the directory outlives the connection and the query that
    // use its file.
    test::TempDirectory dir;
    TZConnection connection;
    TZQuery query{&connection};
};

TEST_F(SqliteSchema, BuildsEveryTableExactlyAsDefined) {
    ModuleStateForBuild state(true);
    // Date-times count in days, so 1.0/86400 is one second of tolerance.
    const double before = NowAsDateTime();
    CreateTables(query, dbtSQLite);

    std::set<std::string> expectedTables;
    for (const TableDefinition* table : AllTableDefinitions()) expectedTables.insert(std::string(table->Name));
    // 32 tables with mp3 present.
    ASSERT_EQ(expectedTables.size(), 32u);
    EXPECT_EQ(TableNames(), expectedTables);
    for (const TableDefinition* table : AllTableDefinitions()) CheckColumnsOf(*table);

    // The generic text runs as written: SQLite keeps each statement (without
    // "IF NOT EXISTS"), its lines joined by line breaks.
    for (const TableDefinition* table : AllTableDefinitions()) {
        std::string text;
        // Lines joined by line breaks, as SQLite stores the statement.
        for (std::string_view line : table->Lines) text += (text.empty() ? "" : "\n") + std::string(line);
        text = ReplaceAll(text, "CREATE TABLE IF NOT EXISTS ", "CREATE TABLE ");
        // The last character is the closing ";".
        text.erase(text.size() - 1);  // SQLite drops the closing ";"
        EXPECT_EQ(Column("SELECT sql FROM sqlite_master WHERE name='" + std::string(table->Name) + "'"),
                  std::vector<std::string>{text});
    }
    // Written out in full, so the check does not rest on the definition lines alone.
    EXPECT_EQ(Column("SELECT sql FROM sqlite_master WHERE name='bauteilverwandt'"),
              std::vector<std::string>{
                  "CREATE TABLE bauteilverwandt (\nID INTEGER NOT NULL PRIMARY KEY,\nIDGUID VARCHAR(38),\n"
                  "IDGUIDT DOUBLE,\nBezeichnung VARCHAR(100) NOT NULL,\nMengeMin DOUBLE,\nAendDatum DATETIME\n)"});
    // The type stays in the case it was written ("Integer"), unlike the upper-case form table_info
    // reports.
    EXPECT_NE(Column("SELECT sql FROM sqlite_master WHERE name='historie'").at(0).find("\nVorgehen Integer,\n"),
              std::string::npos);

    const auto indexes = Indexes();
    // Seven more than the 69 of a build without mp3.
    EXPECT_EQ(indexes.size(), 76u);
    EXPECT_EQ(indexes, ExpectedIndexes(true));
    EXPECT_EQ(indexes.at("adr_ID_ID_Bezeichnung_IX"), "adr:ID_ID,Bezeichnung:u");
    EXPECT_EQ(indexes.at("bauteil_Bezeichnung_IX"), "bauteil:Bezeichnung:u");
    EXPECT_EQ(indexes.at("mp3_FileTyp_IX"), "mp3:FileTyp:-");
    // The SQLite form creates no foreign keys.
    EXPECT_EQ(ForeignKeyCount(), 0);

    // The version row, and nothing else in any table.
    TZQuery version(&connection);
    OpenSql(version, "SELECT * FROM param");
    ASSERT_FALSE(version.Eof());
    EXPECT_EQ(version.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(version.FieldByName("ParNr").AsInteger(), 1);
    EXPECT_EQ(version.FieldByName("ParName").AsString(), "DB-Version");
    EXPECT_EQ(version.FieldByName("ValText").AsString(), "V4.3.26100");
    EXPECT_EQ(version.FieldByName("IDGUID").AsString().size(), 38u);
    // Both time fields must lie no earlier than one second before the build started.
    EXPECT_GE(version.FieldByName("AendDatum").AsDateTime(), before - 1.0 / 86400);
    EXPECT_GE(version.FieldByName("IDGUIDT").AsFloat(), before - 1.0 / 86400);
    EXPECT_LE(version.FieldByName("IDGUIDT").AsFloat(), NowAsDateTime() + 1.0 / 86400);
    EXPECT_TRUE(version.FieldByName("ValInt").IsNull());
    version.Next();
    EXPECT_TRUE(version.Eof());
    for (const auto& table : TableNames()) {
        if (table == "param") continue;
        EXPECT_EQ(Column("SELECT count(*) FROM " + table), std::vector<std::string>{"0"}) << table;
    }

    // The caller's query is left open on the version row.
    EXPECT_EQ(query.StatementText(), "SELECT * FROM param WHERE ParNr=1");
    EXPECT_TRUE(query.Active());
}

TEST_F(SqliteSchema, WithoutMp3TheOtherTablesStillFollow) {
    ModuleStateForBuild state(false);
    CreateTables(query, dbtSQLite);
    const auto tables = TableNames();
    EXPECT_EQ(tables.size(), 31u);
    EXPECT_FALSE(tables.count("mp3"));
    EXPECT_TRUE(tables.count("storeuser"));
    EXPECT_TRUE(tables.count("storeteile"));
    const auto indexes = Indexes();
    EXPECT_EQ(indexes.size(), 69u);
    EXPECT_EQ(indexes, ExpectedIndexes(false));
    EXPECT_EQ(ForeignKeyCount(), 0);
}

// After a second build, the tables, their rows and every stored statement must be unchanged; only
// the version row gets a new IDGUID.
TEST_F(SqliteSchema, SecondBuildChangesNothingButTheVersionRow) {
    ModuleStateForBuild state(true);
    CreateTables(query, dbtSQLite);
    query.Close();
    const auto first = Snapshot("param");
    const auto firstGuid = Column("SELECT IDGUID FROM param");

    CreateTables(query, dbtSQLite);
    query.Close();
    EXPECT_EQ(Snapshot("param"), first);
    EXPECT_EQ(Column("SELECT ID || ':' || ParNr || ':' || ValText FROM param"),
              std::vector<std::string>{"1:1:V4.3.26100"});
    const auto secondGuid = Column("SELECT IDGUID FROM param");
    ASSERT_EQ(secondGuid.size(), 1u);
    EXPECT_NE(secondGuid, firstGuid);
}

// The ParNr=1 row with ID 7 keeps "old", while the row with ID 1 gets the current version text
// again.
TEST_F(SqliteSchema, OnlyTheFirstVersionRowIsEdited) {
    ModuleStateForBuild state(false);
    CreateTables(query, dbtSQLite);
    query.Close();
    Exec(query, "INSERT INTO param (ID, ParNr, ParName, ValText) VALUES (7, 1, 'second', 'old')");
    Exec(query, "UPDATE param SET ValText='V0.0.1' WHERE ID=1");

    CreateTables(query, dbtSQLite);
    query.Close();
    EXPECT_EQ(Column("SELECT ID || ':' || ParName || ':' || ValText FROM param ORDER BY ID"),
              (std::vector<std::string>{"1:DB-Version:V4.3.26100", "7:second:old"}));
}

TEST_F(SqliteSchema, UnknownDialectRunsTheGenericTextsWithoutIndexes) {
    ModuleStateForBuild state(true);
    // 8 is outside the known dialects: the tables and the version row are still made, but no
    // indexes.
    CreateTables(query, 8);
    EXPECT_EQ(TableNames().size(), 32u);
    EXPECT_TRUE(Indexes().empty());
    EXPECT_EQ(Column("SELECT ValText FROM param"), std::vector<std::string>{DbVersion});
}

// CreateAllIndexes adds one index per catalogue entry. Its names join the table and its columns
// with "_" and end in "_IX".
TEST_F(SqliteSchema, AllIndexesOnABuiltSchema) {
    ModuleStateForBuild state(false);
    CreateTables(query, dbtSQLite);
    query.Close();
    auto expected = ExpectedIndexes(false);
    for (const IndexEntry& entry : AllIndexEntries()) {
        const std::string table(entry.Table), columns(entry.Columns);
        // A catalogue entry whose name a build index already has replaces that entry, so each name
        // is expected once.
        expected[table + "_" + ReplaceAll(columns, ",", "_") + "_IX"] =
            table + ":" + columns + ":" + (entry.Unique ? "u" : "-");
    }
    CreateAllIndexes(query, dbtSQLite);
    const auto indexes = Indexes();
    EXPECT_EQ(indexes, expected);
    EXPECT_EQ(indexes.at("projektpos_Projekt_Pos_ID_IX"), "projektpos:Projekt_Pos_ID:-");
    EXPECT_EQ(indexes.at("bauteilkiste_Kiste_ID_Old_IX"), "bauteilkiste:Kiste_ID_Old:-");
}

TEST_F(SqliteSchema, FailureLeavesTheCallersTransactionOpen) {
    ModuleStateForBuild state(false);
    // The test opens the transaction itself, so it can show that CreateTables neither commits it
    // nor rolls it back.
    Exec(query, "BEGIN EXCLUSIVE TRANSACTION");
    // A kosten table of another layout: CREATE TABLE IF NOT EXISTS keeps it,
    // its index calls pass over the missing columns, and the first key on
    // one of them fails in its UPDATE.
    Exec(query, "CREATE TABLE kosten (ID INTEGER PRIMARY KEY, Bezeichnung VARCHAR(10))");
    try {
        CreateTables(query, dbtSQLite);
        FAIL() << "the build went through";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(std::string(error.Message()).find("Projekt_ID"), std::string::npos) << error.Message();
        EXPECT_EQ(error.ErrorCode(), SQLITE_ERROR) << "no such column";
    }
    // The statement that failed stays in the caller's query.
    EXPECT_EQ(query.StatementText(), "UPDATE kosten SET Projekt_ID= NULL WHERE Projekt_ID=0");
    EXPECT_TRUE(TableNames().count("adr"));
    // Still inside the caller's transaction: rolling it back undoes the build.
    Exec(query, "ROLLBACK");
    // Even the kosten table created before the build is gone, so nothing was committed.
    EXPECT_TRUE(TableNames().empty());
}

TEST_F(SqliteSchema, HeldBackIndexesMadeLaterGiveTheSameSchema) {
    for (const bool hasMp3 : {true, false}) {
        SCOPED_TRACE(hasMp3 ? "with mp3" : "without mp3");
        const std::string schema =
            "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || sql FROM sqlite_master ORDER BY type, name";
        ModuleStateForBuild state(hasMp3);
        // In the first pass there are no tables; in the second, the loop clears the tables left by
        // the first pass.
        for (const auto& table : TableNames()) Exec(query, "DROP TABLE " + table);
        CreateTables(query, dbtSQLite);
        const std::vector<std::string> direct = Column(schema);
        for (const auto& table : TableNames()) Exec(query, "DROP TABLE " + table);

        DeferredIndexes held;
        // With a DeferredIndexes object, the build records its indexes instead of making them.
        CreateTables(query, dbtSQLite, &held);
        EXPECT_TRUE(Column("SELECT name FROM sqlite_master WHERE type = 'index'").empty()) << "none made yet";
        // Only the indexes of bauteil are made, whatever the case of the name given.
        held.CreateFor(query, "BAUTEIL");  // the name as any caller spells it
        EXPECT_EQ(Column("SELECT DISTINCT tbl_name FROM sqlite_master WHERE type = 'index'"),
                  std::vector<std::string>{"bauteil"});
        held.CreateRemaining(query);
        EXPECT_TRUE(held.Empty());
        // Making the held indexes later must give the same objects and statement texts as a direct
        // build.
        EXPECT_EQ(Column(schema), direct);
    }
}

}  // namespace
}  // namespace tunox
