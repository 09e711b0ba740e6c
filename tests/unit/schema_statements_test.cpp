// Index and foreign-key statement texts in every dialect, and how the
// routines send them. Dialects without a server here are checked through an
// SQLite connection that stands in for the server: tables named like the
// server's catalogue (pg_tables, rdb$relations, INFORMATION_SCHEMA.TABLES)
// answer the existence questions, and the first statement in a foreign
// dialect fails in SQLite, leaving exactly that statement in the query's SQL.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "database/schema/dialect_translation.h"
#include "database/schema/foreign_key_creation.h"
#include "database/schema/index_creation.h"
#include "database/schema/sql_lines.h"
#include "database/schema/table_procedures.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/temp_directory.h"

namespace tunox {
namespace {

using Lines = std::vector<std::string>;
using test::Exec;
using test::OpenSql;

// The constraint name is table_column_fkey, so foto with ID_ID gives foto_ID_ID_fkey; MySQL quotes
// each identifier in backticks and puts the update clause before the delete clause, each on its
// own line.
TEST(ForeignKeyStatement, EveryDialectWithItsClauses) {
    EXPECT_EQ(ForeignKeyStatement("foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbtMySQL),
              (Lines{"ALTER TABLE `foto` ADD CONSTRAINT `foto_ID_ID_fkey`",
                     " FOREIGN KEY (`ID_ID`) REFERENCES `foto` (`ID`)", " ON UPDATE RESTRICT", " ON DELETE CASCADE"}));
    // PostgreSQL wraps the ALTER in a DO block guarded by a case-insensitive ILIKE lookup in
    // pg_constraint, so a second run adds no second constraint; the lone ";" line ends the ALTER
    // inside the block.
    EXPECT_EQ(ForeignKeyStatement("foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbtPostgreSQL),
              (Lines{"DO $do$ BEGIN",
                     "IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname ILIKE 'foto_ID_ID_fkey') THEN",
                     "ALTER TABLE foto", "ADD CONSTRAINT foto_ID_ID_fkey", "FOREIGN KEY (ID_ID) REFERENCES foto (ID)",
                     "ON UPDATE RESTRICT", "ON DELETE CASCADE", ";", "END IF;", "END $do$;"}));
    // The four MS-family dialects share one text without a constraint name, relying on IF NOT
    // EXISTS; identifiers stay bare and each following line begins with a blank.
    const Lines ms = {"ALTER TABLE foto", " ADD FOREIGN KEY IF NOT EXISTS (ID_ID)", " REFERENCES foto (ID)",
                      " ON UPDATE RESTRICT", " ON DELETE CASCADE"};
    for (TDbType dbType : {dbtMsSQL, dbtFreeTDSMsSQL, dbtSybase, dbtSybaseMsSQL})
        EXPECT_EQ(ForeignKeyStatement("foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbType), ms);
    // SQLite, Firebird and the unnamed values 8 and -1 give an empty list, which is what lets
    // CreateForeignKey send only its update for them.
    for (TDbType dbType : {dbtSQLite, dbtFirebird, TDbType{8}, TDbType{-1}})
        EXPECT_TRUE(ForeignKeyStatement("foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbType).empty());
}

// dbfkNone drops its ON clause entirely, while the other values become their SQL words: SetNull
// gives SET NULL, NoAction gives NO ACTION, SetDefault gives SET DEFAULT.
TEST(ForeignKeyStatement, NoneLeavesItsClauseOut) {
    EXPECT_EQ(ForeignKeyStatement("a", "B_ID", "b", "ID", dbfkNone, dbfkSetNull, dbtMySQL),
              (Lines{"ALTER TABLE `a` ADD CONSTRAINT `a_B_ID_fkey`", " FOREIGN KEY (`B_ID`) REFERENCES `b` (`ID`)",
                     " ON DELETE SET NULL"}));
    EXPECT_EQ(ForeignKeyStatement("a", "B_ID", "b", "ID", dbfkNoAction, dbfkNone, dbtMsSQL),
              (Lines{"ALTER TABLE a", " ADD FOREIGN KEY IF NOT EXISTS (B_ID)", " REFERENCES b (ID)",
                     " ON UPDATE NO ACTION"}));
    // With both actions None the DO frame stays whole and the ";" line follows REFERENCES
    // directly.
    EXPECT_EQ(
        ForeignKeyStatement("a", "B_ID", "b", "ID", dbfkNone, dbfkNone, dbtPostgreSQL),
        (Lines{"DO $do$ BEGIN", "IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname ILIKE 'a_B_ID_fkey') THEN",
               "ALTER TABLE a", "ADD CONSTRAINT a_B_ID_fkey", "FOREIGN KEY (B_ID) REFERENCES b (ID)", ";", "END IF;",
               "END $do$;"}));
    // Element 5 is the line after FOREIGN KEY, where the update clause lands when there is one.
    EXPECT_EQ(ForeignKeyStatement("a", "B_ID", "b", "ID", dbfkSetDefault, dbfkNone, dbtPostgreSQL).at(5),
              "ON UPDATE SET DEFAULT");
}

// The index name is table, then the columns joined by underscores, then _IX: adr with
// ID_ID,Bezeichnung gives adr_ID_ID_Bezeichnung_IX. SQLite adds IF NOT EXISTS and a closing
// semicolon.
TEST(IndexStatement, EveryDialect) {
    EXPECT_EQ(CreateIndexStatement("adr", "ID_ID,Bezeichnung", dbtSQLite, true),
              (Lines{"CREATE UNIQUE INDEX IF NOT EXISTS ", "adr_ID_ID_Bezeichnung_IX ON adr(ID_ID,Bezeichnung);"}));
    // Blanks after the commas are dropped before name and column list are built, so both spellings
    // give the same lines.
    EXPECT_EQ(CreateIndexStatement("adr", "ID_ID, Bezeichnung", dbtSQLite, true),
              CreateIndexStatement("adr", "ID_ID,Bezeichnung", dbtSQLite, true));
    EXPECT_EQ(CreateIndexStatement("bauteil", "Bezeichnung", dbtSQLite, false),
              (Lines{"CREATE INDEX IF NOT EXISTS ", "bauteil_Bezeichnung_IX ON bauteil(Bezeichnung);"}));
    // MySQL and PostgreSQL take the SQLite form without IF NOT EXISTS.
    for (TDbType dbType : {dbtMySQL, dbtPostgreSQL})
        EXPECT_EQ(CreateIndexStatement("adr", "ID_ID,Bezeichnung", dbType, true),
                  (Lines{"CREATE UNIQUE INDEX ", "adr_ID_ID_Bezeichnung_IX ON adr(ID_ID,Bezeichnung);"}));
    // The MS family quotes name, table and each column separately, puts a blank before the column
    // list and ends with no semicolon; the spaced list loses its blanks here too.
    for (TDbType dbType : {dbtMsSQL, dbtFreeTDSMsSQL, dbtSybase, dbtSybaseMsSQL})
        EXPECT_EQ(
            CreateIndexStatement("adr", "ID_ID, Bezeichnung", dbType, true),
            (Lines{"CREATE UNIQUE INDEX ", "\"adr_ID_ID_Bezeichnung_IX\" ON \"adr\" (\"ID_ID\",\"Bezeichnung\")"}));
    EXPECT_EQ(CreateIndexStatement("bauteil", "Bezeichnung", dbtMsSQL, false),
              (Lines{"CREATE INDEX ", "\"bauteil_Bezeichnung_IX\" ON \"bauteil\" (\"Bezeichnung\")"}));
    // Firebird and the unnamed values get no index statement at all.
    for (TDbType dbType : {dbtFirebird, TDbType{8}, TDbType{-1}})
        EXPECT_TRUE(CreateIndexStatement("adr", "ID_ID", dbType, false).empty());
    // The drop line looks the name up in sysindexes through the :Name1 parameter instead of
    // pasting it, and drops by "table"."index"; the caller has to bind Name1.
    EXPECT_EQ(MsDropIndexLine("adr", "adr_ID_ID_Bezeichnung_IX"),
              "IF EXISTS (SELECT name FROM sysindexes WHERE name = :Name1 ) DROP INDEX "
              "\"adr\".\"adr_ID_ID_Bezeichnung_IX\"");
}

// Each test gets a fresh SQLite file holding foto, whose ID_ID points at another foto row, and
// adr, an empty table for the index tests.
class SchemaOnSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        connection.Protocol = "sqlite-3";
        connection.Database = dir.File("schema.sq3");
        connection.Connect();
        Exec(query, "PRAGMA synchronous=OFF");  // speed only: the file is thrown away
        Exec(query, "CREATE TABLE foto (ID INTEGER PRIMARY KEY, ID_ID INTEGER, Bild BLOB)");
        // Row 1's ID_ID of 0 is the value the foreign-key routine's update turns into NULL; row 2
        // points at an existing row and row 3 is NULL already.
        Exec(query, "INSERT INTO foto (ID, ID_ID) VALUES (1, 0), (2, 1), (3, NULL)");
        Exec(query, "CREATE TABLE adr (ID INTEGER PRIMARY KEY, ID_ID INTEGER, Bezeichnung VARCHAR(100))");
    }

    // Reads the first column of every row as text, writing NULL for SQL NULL so that NULL and text
    // can be told apart; it uses a query of its own, so query.SQL keeps what the routine under
    // test left.
    std::vector<std::string> Column(const std::string& sql) {
        TZQuery read(&connection);
        OpenSql(read, sql);
        std::vector<std::string> values;
        for (; !read.Eof(); read.Next()) values.push_back(read.Fields(0).IsNull() ? "NULL" : read.Fields(0).AsString());
        return values;
    }
    // Sorted by name, so comparisons do not hang on catalogue order.
    std::vector<std::string> IndexNames() {
        return Column("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name");
    }
    // Runs `call`, which must fail in SQLite, and answers the SQL it left.
    template <typename Call>
    Lines SqlOfFailingStatement(Call call) {
        // After the throw query.SQL still holds the statement that failed; if call does not throw,
        // the expectation fails but the lines are returned all the same.
        EXPECT_THROW(call(), EDatabaseError);
        return LinesOf(query.SQL);
    }

    test::TempDirectory dir;
    TZConnection connection;
    // The query handed to the routines; tests read its SQL after each call.
    TZQuery query{&connection};
};

// Row 1 is set back to 0 on each pass, so each dialect's update has to run again: every pass reads
// NULL, 1, NULL, and no key appears in foreign_key_list.
TEST_F(SchemaOnSqlite, ForeignKeyWithoutConstraintDialectsSendsTheUpdateOnly) {
    for (TDbType dbType : {dbtSQLite, dbtFirebird, TDbType{8}}) {
        Exec(query, "UPDATE foto SET ID_ID=0 WHERE ID=1");
        CreateForeignKey(query, "foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbType);
        EXPECT_EQ(Column("SELECT ID_ID FROM foto ORDER BY ID"), (std::vector<std::string>{"NULL", "1", "NULL"}));
        // With no key statement to send, the routine leaves the query's SQL empty.
        EXPECT_TRUE(query.SQL.IsEmpty()) << dbType;
        EXPECT_TRUE(Column("PRAGMA foreign_key_list(foto)").empty());
    }
}

// PostgreSQL's update succeeds in SQLite, turning row 1's 0 into NULL, and then the DO block
// fails, so query.SQL holds exactly ForeignKeyStatement's lines.
TEST_F(SchemaOnSqlite, ForeignKeyUpdateComesFirstThenTheKeyStatement) {
    const Lines pg = SqlOfFailingStatement(
        [&] { CreateForeignKey(query, "foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbtPostgreSQL); });
    EXPECT_EQ(pg, ForeignKeyStatement("foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbtPostgreSQL));
    EXPECT_EQ(Column("SELECT ID_ID FROM foto ORDER BY ID"), (std::vector<std::string>{"NULL", "1", "NULL"}));

    // Row 1 goes back to 0 so the MS run has to update it before its ALTER fails.
    Exec(query, "UPDATE foto SET ID_ID=0 WHERE ID=1");
    const Lines ms = SqlOfFailingStatement(
        [&] { CreateForeignKey(query, "foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbtFreeTDSMsSQL); });
    EXPECT_EQ(ms, (Lines{"ALTER TABLE foto", " ADD FOREIGN KEY IF NOT EXISTS (ID_ID)", " REFERENCES foto (ID)",
                         " ON UPDATE RESTRICT", " ON DELETE CASCADE"}));
    EXPECT_EQ(Column("SELECT ID_ID FROM foto ORDER BY ID"), (std::vector<std::string>{"NULL", "1", "NULL"}));

    // MySQL asks its catalogue first; that is the statement SQLite refuses.
    const Lines mysql = SqlOfFailingStatement(
        [&] { CreateForeignKey(query, "foto", "ID_ID", "foto", "ID", dbfkRestrict, dbfkCascade, dbtMySQL); });
    // The catalogue question filters TABLE_CONSTRAINTS by the current database, the derived name
    // foto_ID_ID_fkey and the type FOREIGN KEY.
    EXPECT_EQ(mysql,
              (Lines{"SELECT * FROM information_schema.TABLE_CONSTRAINTS WHERE", " CONSTRAINT_SCHEMA = DATABASE() AND ",
                     " CONSTRAINT_NAME   = 'foto_ID_ID_fkey' AND ", " CONSTRAINT_TYPE   = 'FOREIGN KEY'"}));
}

// The update is built from the column name alone, so a column foto lacks makes SQLite refuse it,
// and the routine stops before any key statement.
TEST_F(SchemaOnSqlite, ForeignKeyOnAMissingColumnFailsInItsUpdate) {
    const Lines sql = SqlOfFailingStatement(
        [&] { CreateForeignKey(query, "foto", "Foto_ID", "foto", "ID", dbfkRestrict, dbfkSetNull, dbtMsSQL); });
    EXPECT_EQ(sql, (Lines{"UPDATE foto SET Foto_ID= NULL WHERE Foto_ID=0"}));
}

// SQLite gets its index statement straight from CreateIndexStatement; the calls below add no index
// other than the first and raise no error.
TEST_F(SchemaOnSqlite, IndexInSqliteIgnoresBlanksAndMissingColumns) {
    CreateIndex(query, "adr", "ID_ID, Bezeichnung", dbtSQLite, true);
    // IF NOT EXISTS lets the second identical statement succeed.
    CreateIndex(query, "adr", "ID_ID, Bezeichnung", dbtSQLite, true);  // the same statement again, no error
    // A list naming a column adr lacks, and then a table that does not exist, each end with no
    // index and no exception.
    CreateIndex(query, "adr", "ID_ID,Missing", dbtSQLite, false);
    CreateIndex(query, "nosuchtable", "ID_ID", dbtSQLite, false);
    EXPECT_EQ(IndexNames(), (std::vector<std::string>{"adr_ID_ID_Bezeichnung_IX"}));
    // SQLite's stored text confirms one unique index over both columns, named from the list
    // without its blank.
    EXPECT_EQ(Column("SELECT sql FROM sqlite_master WHERE type='index'"),
              (std::vector<std::string>{"CREATE UNIQUE INDEX adr_ID_ID_Bezeichnung_IX ON adr(ID_ID,Bezeichnung)"}));
}

// Firebird builds no index statement, yet CreateIndex first questions the rdb$relations catalogue,
// so without that table the call throws.
TEST_F(SchemaOnSqlite, IndexInFirebirdTestsTheColumnsAndMakesNothing) {
    // Without Firebird's catalogue the column test itself fails: it is asked.
    EXPECT_THROW(CreateIndex(query, "adr", "ID_ID", dbtFirebird, false), EDatabaseError);
    // Once the catalogue table exists with a row for the table, the call returns without error.
    Exec(query, "CREATE TABLE \"rdb$relations\" (\"rdb$relation_name\" TEXT)");
    Exec(query, "INSERT INTO \"rdb$relations\" VALUES ('ADR')");
    SetLines(query.SQL, {"untouched"});
    CreateIndex(query, "adr", "ID_ID", dbtFirebird, false);
    // The marker is still there, so the catalogue question left no text in query.
    EXPECT_EQ(LinesOf(query.SQL), (Lines{"untouched"}));
    // The unnamed value 8 also leaves the marker in place, and no index appears.
    CreateIndex(query, "adr", "ID_ID", 8, false);
    EXPECT_EQ(LinesOf(query.SQL), (Lines{"untouched"}));
    EXPECT_TRUE(IndexNames().empty());
}

TEST_F(SchemaOnSqlite, IndexInTheMsFamilyDropsFirst) {
    // Attaching a database named INFORMATION_SCHEMA makes INFORMATION_SCHEMA.TABLES resolvable,
    // and the row for adr lets the existence check pass.
    Exec(query, "ATTACH DATABASE ':memory:' AS INFORMATION_SCHEMA");
    Exec(query, "CREATE TABLE INFORMATION_SCHEMA.TABLES (TABLE_NAME TEXT)");
    Exec(query, "INSERT INTO INFORMATION_SCHEMA.TABLES VALUES ('adr')");
    // The drop line is what SQLite refuses, so it is sent before any CREATE INDEX.
    const Lines sql = SqlOfFailingStatement([&] { CreateIndex(query, "adr", "ID_ID,Bezeichnung", dbtSybase, true); });
    EXPECT_EQ(sql, (Lines{"IF EXISTS (SELECT name FROM sysindexes WHERE name = :Name1 ) DROP INDEX "
                          "\"adr\".\"adr_ID_ID_Bezeichnung_IX\""}));
    // Name1 carries the derived index name, not the table name.
    EXPECT_EQ(query.ParamByName("Name1").Value, "adr_ID_ID_Bezeichnung_IX");
}

// The PostgreSQL rewriting asks pg_tables whether the table exists in any
// schema; an SQLite table of that name answers here.
TEST_F(SchemaOnSqlite, PostgreSQLRewritingAndItsExistenceTest) {
    // pg_tables starts empty, so the table counts as absent in every schema.
    Exec(query, "CREATE TABLE pg_tables (schemaname TEXT, tablename TEXT)");
    const Lines generic = {"CREATE TABLE IF NOT EXISTS bauteilverwandt (",
                           "ID INTEGER NOT NULL PRIMARY KEY,",
                           "IDGUID VARCHAR(38),",
                           "IDGUIDT DOUBLE,",
                           "Bezeichnung VARCHAR(100) NOT NULL,",
                           "MengeMin DOUBLE,",
                           "Status INTEGER DEFAULT 0,",
                           "GebDatum DATE,",
                           "Datum DATETIME,",
                           "Bemerkung TEXT,",
                           "TecData JSON,",
                           "Bild BLOB,",
                           "Foto BLOB,",
                           "ParNr INTEGER ,",
                           "Vorgehen Integer,",
                           "Bezeichnung VARCHAR(100) NOT NULL ,",
                           "AendDatum DATETIME",
                           ");"};
    // The rewrite drops IF NOT EXISTS and turns the key line into ID SERIAL PRIMARY KEY, DOUBLE
    // into DOUBLE PRECISION, DATETIME into TIMESTAMP and BLOB into BYTEA. The AendDatum line
    // becomes AENDDATUM TIMESTAMP NOT NULL DEFAULT 'NOW'. JSON, TEXT, the spelling Integer, the
    // blank before a comma and the repeated Bezeichnung line pass through as they are.
    const Lines expected = {"CREATE TABLE bauteilverwandt (",
                            "ID SERIAL PRIMARY KEY,",
                            "IDGUID VARCHAR(38),",
                            "IDGUIDT DOUBLE PRECISION,",
                            "Bezeichnung VARCHAR(100) NOT NULL,",
                            "MengeMin DOUBLE PRECISION,",
                            "Status INTEGER DEFAULT 0,",
                            "GebDatum DATE,",
                            "Datum TIMESTAMP,",
                            "Bemerkung TEXT,",
                            "TecData JSON,",
                            "Bild BYTEA,",
                            "Foto BYTEA,",
                            "ParNr INTEGER ,",
                            "Vorgehen Integer,",
                            "Bezeichnung VARCHAR(100) NOT NULL ,",
                            "AENDDATUM TIMESTAMP NOT NULL DEFAULT 'NOW'",
                            ");"};
    SetLines(query.SQL, generic);
    // True means the table is absent and the rewritten text is to be run.
    EXPECT_TRUE(ConvertCreateSQL(query, "bauteilverwandt", dbtPostgreSQL));
    EXPECT_EQ(LinesOf(query.SQL), expected);
    // The existence query is not left open on query.
    EXPECT_FALSE(query.Active());

    // Present in another schema: not to be run, yet rewritten all the same.
    Exec(query, "INSERT INTO pg_tables VALUES ('other', 'bauteilverwandt')");
    SetLines(query.SQL, generic);
    // False for the row in schema other, yet query.SQL is rewritten just as before.
    EXPECT_FALSE(ConvertCreateSQL(query, "bauteilverwandt", dbtPostgreSQL));
    EXPECT_EQ(LinesOf(query.SQL), expected);
    EXPECT_FALSE(query.Active());
    // The name is compared exactly.
    SetLines(query.SQL, generic);
    // The capitalised name misses the lower-case row, so the answer is true again.
    EXPECT_TRUE(ConvertCreateSQL(query, "Bauteilverwandt", dbtPostgreSQL));
}

TEST_F(SchemaOnSqlite, PostgreSQLExistenceTestFailureLeavesTheTestInTheQuery) {
    // The existence query is sent before any rewriting of this text.
    SetLines(query.SQL, {"CREATE TABLE IF NOT EXISTS t (", "AendDatum DATETIME", ");"});
    EXPECT_THROW(ConvertCreateSQL(query, "t", dbtPostgreSQL), EDatabaseError);  // no pg_tables here
    // The failing existence query has replaced the CREATE lines in query.SQL, so after the throw
    // the caller's text is gone.
    EXPECT_EQ(LinesOf(query.SQL), (Lines{"SELECT tablename FROM pg_tables WHERE tablename = :N1"}));
}

TEST_F(SchemaOnSqlite, Mp3UsesAQueryOfItsOwnAndFirebirdAddsTheGenerator) {
    SetLines(query.SQL, {"caller's statement"});
    // CreateTableMp3 takes the connection, not a query, and leaves the caller's query text alone;
    // in SQLite it creates the mp3 table with 7 indexes.
    CreateTableMp3(&connection, dbtSQLite);
    EXPECT_EQ(LinesOf(query.SQL), (Lines{"caller's statement"}));
    EXPECT_EQ(Column("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='mp3'"),
              std::vector<std::string>{"7"});

    // Firebird: the table (generic text), no index, then the generator,
    // which SQLite refuses.
    Exec(query, "DROP TABLE mp3");
    Exec(query, "CREATE TABLE \"rdb$relations\" (\"rdb$relation_name\" TEXT)");
    Exec(query, "INSERT INTO \"rdb$relations\" VALUES ('MP3')");
    // Clearing every index makes the emptiness checked at the end concern only the Firebird run.
    for (const auto& index : IndexNames()) Exec(query, "DROP INDEX " + index);
    SetLines(query.SQL, {"caller's statement"});
    try {
        // The generic table text works in SQLite, so the table is made before the generator
        // statement fails with SQLITE_ERROR, whose message contains GENERATOR.
        CreateTableMp3(&connection, dbtFirebird);
        FAIL() << "SQLite took the generator";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.Message().find("GENERATOR"), std::string::npos) << error.Message();
        EXPECT_EQ(error.ErrorCode(), SQLITE_ERROR) << "a syntax error";
    }
    // The table is there with no rows, so it was created before the generator failed.
    EXPECT_EQ(Column("SELECT count(*) FROM mp3"), std::vector<std::string>{"0"});
    EXPECT_TRUE(IndexNames().empty());
    // Even when the call fails, the caller's query keeps its text.
    EXPECT_EQ(LinesOf(query.SQL), (Lines{"caller's statement"}));
}

}  // namespace
}  // namespace tunox
