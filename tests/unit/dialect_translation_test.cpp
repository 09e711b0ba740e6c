// The CREATE TABLE rewriting for the dialects that need no server to decide:
// MySQL, the MS family, and the dialects that keep the generic text.
// (PostgreSQL asks the server whether the table exists; its forms are
// checked against a real server in the integration tests.)

#include "database/schema/dialect_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/schema/sql_lines.h"
#include "util/exception.h"

namespace tunox {
namespace {

using Lines = std::vector<std::string>;

// Converts in place on a query without a connection and returns its lines; run receives
// ConvertCreateSQL's result when a pointer is given.
Lines Convert(const Lines& generic, const std::string& table, TDbType dbType, bool* run = nullptr) {
    TZQuery query;  // no connection: these dialects send nothing
    SetLines(query.SQL, generic);
    const bool result = ConvertCreateSQL(query, table, dbType);
    if (run) *run = result;
    return LinesOf(query.SQL);
}

// A table in the generic form: the key line first, AendDatum last without a comma, then the
// closing line.
const Lines BauteilverwandtGeneric = {
    "CREATE TABLE IF NOT EXISTS bauteilverwandt (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "MengeMin DOUBLE,",
    "AendDatum DATETIME",
    ");",
};

TEST(DialectTranslation, BauteilverwandtInMySQL) {
    bool run = false;
    // MySQL turns the key line into an auto-increment int(11) and adds a collation to each VARCHAR
    // before any NOT NULL. It makes the AendDatum line a self-updating timestamp and replaces the
    // closing line with the table options.
    EXPECT_EQ(Convert(BauteilverwandtGeneric, "bauteilverwandt", dbtMySQL, &run),
              (Lines{
                  "CREATE TABLE IF NOT EXISTS bauteilverwandt (",
                  "ID int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,",
                  "IDGUID VARCHAR(38) COLLATE utf8_unicode_ci,",
                  "IDGUIDT DOUBLE,",
                  "Bezeichnung VARCHAR(100) COLLATE utf8_unicode_ci NOT NULL,",
                  "MengeMin DOUBLE,",
                  "AendDatum timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP",
                  ") ENGINE=InnoDB  DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci AUTO_INCREMENT=0;",
              }));
    EXPECT_TRUE(run);
}

TEST(DialectTranslation, BauteilverwandtInEveryMsDialect) {
    // The MS family wraps the header in a sysobjects check and quotes each column name. It maps
    // VARCHAR to NVARCHAR with a collation and DOUBLE to DOUBLE PRECISION, and adds NULL wherever
    // NOT NULL is absent.
    const Lines expected = {
        "IF NOT EXISTS (SELECT * FROM sysobjects WHERE id = object_id(N'bauteilverwandt') AND "
        "OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE \"bauteilverwandt\" (",
        "\"ID\" int PRIMARY KEY IDENTITY,",
        "\"IDGUID\" NVARCHAR(38) COLLATE Latin1_General_100_CI_AS_SC NULL,",
        "\"IDGUIDT\" DOUBLE PRECISION NULL,",
        "\"Bezeichnung\" NVARCHAR(100) COLLATE Latin1_General_100_CI_AS_SC NOT NULL,",
        "\"MengeMin\" DOUBLE PRECISION NULL,",
        "\"AendDatum\" DATETIME NOT NULL DEFAULT GETDATE()",
        ");",
    };
    // All four MS and Sybase codes must give the same text.
    for (TDbType dbType : {dbtMsSQL, dbtFreeTDSMsSQL, dbtSybase, dbtSybaseMsSQL}) {
        bool run = false;
        EXPECT_EQ(Convert(BauteilverwandtGeneric, "bauteilverwandt", dbType, &run), expected) << dbType;
        EXPECT_TRUE(run) << dbType;
    }
}

// One column line inside a table text, rewritten on its own.
struct LineCase {
    const char* generic;
    const char* mysql;
    const char* ms;
};

// In MySQL only the column Bild turns BLOB into LONGBLOB. The MS side maps INTEGER but not Integer
// to int, DATE to DATETIME, TEXT and JSON to NVARCHAR(MAX) and BLOB to VARBINARY(MAX). It puts
// NULL before the comma and keeps any blank there.
const LineCase FurtherLines[] = {
    {"Status INTEGER DEFAULT 0,", "Status INTEGER DEFAULT 0,", "\"Status\" int DEFAULT 0 NULL,"},
    {"GebDatum DATE,", "GebDatum DATE,", "\"GebDatum\" DATETIME NULL,"},
    {"Datum DATETIME,", "Datum DATETIME,", "\"Datum\" DATETIME NULL,"},
    {"Bemerkung TEXT,", "Bemerkung TEXT,", "\"Bemerkung\" NVARCHAR(MAX) COLLATE Latin1_General_100_CI_AS_SC NULL,"},
    {"TecData JSON,", "TecData JSON,", "\"TecData\" NVARCHAR(MAX) COLLATE Latin1_General_100_CI_AS_SC NULL,"},
    {"Bild BLOB,", "Bild LONGBLOB,", "\"Bild\" VARBINARY(MAX) NULL,"},
    {"Foto BLOB,", "Foto BLOB,", "\"Foto\" VARBINARY(MAX) NULL,"},
    {"ParNr INTEGER ,", "ParNr INTEGER ,", "\"ParNr\" int  NULL,"},
    {"Vorgehen Integer,", "Vorgehen Integer,", "\"Vorgehen\" Integer NULL,"},
    {"Bezeichnung VARCHAR(100) NOT NULL ,", "Bezeichnung VARCHAR(100) COLLATE utf8_unicode_ci NOT NULL ,",
     "\"Bezeichnung\" NVARCHAR(100) COLLATE Latin1_General_100_CI_AS_SC NOT NULL ,"},
    // Only the key line is the key: other lines that begin with "ID" or hold
    // "ID INTEGER " later are ordinary columns.
    {"IDV2Track INTEGER,", "IDV2Track INTEGER,", "\"IDV2Track\" int NULL,"},
    {"ID_SERVER INTEGER NOT NULL,", "ID_SERVER INTEGER NOT NULL,", "\"ID_SERVER\" int NOT NULL,"},
    {"StoreUser_ID INTEGER NOT NULL,", "StoreUser_ID INTEGER NOT NULL,", "\"StoreUser_ID\" int NOT NULL,"},
    {"Menge DOUBLE NOT NULL DEFAULT 1,", "Menge DOUBLE NOT NULL DEFAULT 1,",
     "\"Menge\" DOUBLE PRECISION NOT NULL DEFAULT 1,"},
};

TEST(DialectTranslation, FurtherColumnLines) {
    for (const LineCase& c : FurtherLines) {
        // The case line sits third, between the key line and AendDatum, so .at(2) reads it back
        // after conversion.
        const Lines generic = {"CREATE TABLE IF NOT EXISTS t (", "ID INTEGER NOT NULL PRIMARY KEY,", c.generic,
                               "AendDatum DATETIME", ");"};
        EXPECT_EQ(Convert(generic, "t", dbtMySQL).at(2), c.mysql) << c.generic;
        EXPECT_EQ(Convert(generic, "t", dbtMsSQL).at(2), c.ms) << c.generic;
    }
}

TEST(DialectTranslation, GenericTextStaysForSQLiteFirebirdAndUnknownCodes) {
    // These codes return the generic text unchanged and still report success.
    for (TDbType dbType : {dbtSQLite, dbtFirebird, TDbType{8}, TDbType{-1}, dbtUnknown}) {
        bool run = false;
        EXPECT_EQ(Convert(BauteilverwandtGeneric, "bauteilverwandt", dbType, &run), BauteilverwandtGeneric) << dbType;
        EXPECT_TRUE(run);
    }
}

TEST(DialectTranslation, MySQLRefusesATextThatDoesNotEndWithTheClosingLine) {
    TZQuery query;
    SetLines(query.SQL, {"CREATE TABLE IF NOT EXISTS t (", "ID INTEGER NOT NULL PRIMARY KEY,", "Name VARCHAR(20),"});
    try {
        // Without a closing line MySQL throws after the column lines are already rewritten, and
        // the message quotes the first line.
        ConvertCreateSQL(query, "t", dbtMySQL);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        // ClassName shows a plain Exception, not a database error type.
        EXPECT_STREQ(error.ClassName(), "Exception");
        EXPECT_EQ(error.Message(), "Error: SQL must end with \");\" (CREATE TABLE IF NOT EXISTS t ()");
    }
    // The column lines keep their rewriting.
    EXPECT_EQ(LinesOf(query.SQL),
              (Lines{"CREATE TABLE IF NOT EXISTS t (", "ID int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,",
                     "Name VARCHAR(20) COLLATE utf8_unicode_ci,"}));
}

TEST(DialectTranslation, MySQLClosingLineIsTrimmedBeforeTheTest) {
    // Blanks, a tab and a carriage return around the closing line are trimmed before it is
    // compared with );.
    const Lines lines = Convert({"CREATE TABLE IF NOT EXISTS t (", "AendDatum DATETIME", " \t);\r"}, "t", dbtMySQL);
    EXPECT_EQ(lines.back(), ") ENGINE=InnoDB  DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci AUTO_INCREMENT=0;");
}

TEST(DialectTranslation, MsFamilyWithOneLineReplacesOnlyThatLine) {
    bool run = false;
    // With only the header line the MS conversion replaces that line and needs no closing line.
    EXPECT_EQ(Convert({"CREATE TABLE IF NOT EXISTS t ("}, "t", dbtSybase, &run),
              (Lines{"IF NOT EXISTS (SELECT * FROM sysobjects WHERE id = object_id(N't') AND "
                     "OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE \"t\" ("}));
    EXPECT_TRUE(run);
}

TEST(DialectTranslation, MsFamilyQuotingAndNullOfUnusualLines) {
    // Leading blanks go before the quote; a line without a blank stays as
    // it is; a line without a comma gets NULL only before a closing ")".
    const Lines lines = Convert(
        {"CREATE TABLE IF NOT EXISTS t (", "  Name VARCHAR(5),", "Flag", "Wert DOUBLE)", "(x) y", ");"}, "t", dbtMsSQL);
    EXPECT_EQ(lines.at(1), "\"Name\" NVARCHAR(5) COLLATE Latin1_General_100_CI_AS_SC NULL,");
    EXPECT_EQ(lines.at(2), "Flag");
    EXPECT_EQ(lines.at(3), "\"Wert\" DOUBLE PRECISION NULL)");
    // The quotes close at the first blank, so a name with brackets is quoted whole.
    EXPECT_EQ(lines.at(4), "\"(x)\" y");
    EXPECT_EQ(lines.at(5), ");");
}

}  // namespace
}  // namespace tunox
