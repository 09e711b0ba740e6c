// Every kind of value through the access layer and back, on each server.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>

#include "database/backup/table_copy.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_engines.h"
#include "support/table_copy_helpers.h"
#include "support/temp_directory.h"
#include "util/date_time_number.h"
#include "util/text.h"

namespace tunox {
namespace {

using test::Bits;
using test::Exec;
using test::OpenSql;
using test::ServerEngine;

// ServerValues makes one table with a column of each value kind, using the type names of the
// engine under test. AppendRow writes a row through the access layer, and ReadRow reads it back
// into query.
class ServerValues : public ::testing::TestWithParam<ServerEngine> {
protected:
    void SetUp() override {
        test::ConnectTo(connection, GetParam());
        // One table per test: the tests run in parallel on the same server.
        table = test::TestTablePrefix() + "values";
        const ServerEngine& e = GetParam();
        // Dropping first removes a table left by an interrupted run.
        Exec(query, "DROP TABLE IF EXISTS " + table);
        // def has a default value of 'dflt', which the defaults test reads back.
        Exec(query, "CREATE TABLE " + table + " (id " + e.autoId + ", i INTEGER, l BIGINT, d " + e.doubleType +
                        ", s VARCHAR(100), m " + e.memoType + ", b " + e.blobType + ", da DATE, dt " + e.dateTimeType +
                        ", def VARCHAR(10) DEFAULT 'dflt')");
    }
    void TearDown() override {
        // The Connected check skips the drop when SetUp could not connect.
        if (connection.Connected()) Exec(query, "DROP TABLE IF EXISTS " + table);
    }

    // The table name is wrapped in the engine's identifier quote.
    std::string Select() const { return "SELECT * FROM " + GetParam().quote + table + GetParam().quote; }

    template <typename Set>
    std::int64_t AppendRow(Set set) {
        TZQuery append(&connection);
        OpenSql(append, Select());
        append.Append();
        set(append);
        append.Post();
        EXPECT_EQ(append.RowsAffected(), 1);
        TZQuery last(&connection);
        OpenSql(last, "SELECT max(id) FROM " + table);
        return last.Fields(0).AsLargeInt();
    }

    void ReadRow(std::int64_t id) {
        OpenSql(query, Select() + " WHERE id = " + std::to_string(id));
        // Leaves query positioned on the row with the given id.
        ASSERT_FALSE(query.Eof());
    }

    TZConnection connection;
    TZQuery query{&connection};
    std::string table;
};

TEST_P(ServerValues, FieldKindsFollowTheColumnTypes) {
    // An empty result must still report the field types.
    OpenSql(query, Select());
    EXPECT_TRUE(query.IsEmpty());
    const std::pair<const char*, TFieldType> kinds[] = {
        {"ID", ftInteger}, {"I", ftInteger}, {"L", ftLargeint}, {"D", ftFloat},     {"S", ftString},
        {"M", ftMemo},     {"B", ftBlob},    {"DA", ftDate},    {"DT", ftDateTime}, {"DEF", ftString},
    };
    ASSERT_EQ(query.FieldCount(), 10);
    // The lookups use upper-case names and must find the lower-case columns.
    for (const auto& [name, kind] : kinds) EXPECT_EQ(query.FieldByName(name).DataType(), kind) << name;
}

TEST_P(ServerValues, IntegersAtTheirLimitsTravelBothWays) {
    for (const std::int64_t value :
         {std::numeric_limits<std::int64_t>::min(), std::int64_t{0}, std::numeric_limits<std::int64_t>::max()}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("l").SetAsLargeInt(value); });
        ReadRow(id);
        EXPECT_EQ(query.FieldByName("l").AsLargeInt(), value);
    }
    for (const std::int32_t value :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("i").SetAsInteger(value); });
        ReadRow(id);
        EXPECT_EQ(query.FieldByName("i").AsInteger(), value);
    }
    // Written by the server itself.
    Exec(query, "INSERT INTO " + table + " (i, l) VALUES (-2147483648, 9223372036854775807)");
    OpenSql(query, "SELECT i, l FROM " + table + " WHERE i = -2147483648 AND l > 0");
    EXPECT_EQ(query.Fields(0).AsInteger(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(query.Fields(1).AsLargeInt(), std::numeric_limits<std::int64_t>::max());
}

TEST_P(ServerValues, DoublesTravelBitForBit) {
    for (const double value : {0.1, 1.0 / 3.0, 1e308, 5e-324, -0.0, 2.2250738585072014e-308, -1.5e-300}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("d").SetAsFloat(value); });
        ReadRow(id);
        // value == 0 holds for -0.0 as well. On an engine without keepsNegativeZero, -0.0 is
        // expected back as +0.0, whose bits differ.
        const double expected = value == 0 && !GetParam().keepsNegativeZero ? 0.0 : value;
        // Comparing bit patterns tells -0.0 from 0.0 and catches any rounding.
        EXPECT_EQ(Bits(query.FieldByName("d").AsFloat()), Bits(expected)) << value;
    }
    // Here the server parses the numbers from SQL text.
    Exec(query, "INSERT INTO " + table + " (i, d) VALUES (7, 0.1), (8, 1e308)");
    OpenSql(query, "SELECT d FROM " + table + " WHERE i IN (7, 8) ORDER BY i");
    EXPECT_EQ(Bits(query.Fields(0).AsFloat()), Bits(0.1));
    query.Next();
    EXPECT_EQ(Bits(query.Fields(0).AsFloat()), Bits(1e308));
}

TEST_P(ServerValues, TextsTravelByteForByte) {
    const std::string texts[] = {"Grüße aus Köln: äöüß ÄÖÜ", "中文字符测试，日本語",
                                 "four bytes: \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E",
                                 "quote ' and backslash \\ and \"double\""};
    for (const std::string& text : texts) {
        const auto id = AppendRow([&](TZQuery& q) {
            q.FieldByName("s").SetAsString(text);
            // The same text goes into both the VARCHAR column and the memo column.
            q.FieldByName("m").LoadFromStream(text);
        });
        ReadRow(id);
        EXPECT_EQ(query.FieldByName("s").AsString(), text);
        std::string memo;
        query.FieldByName("m").SaveToStream(memo);
        EXPECT_EQ(memo, text);
    }
}

TEST_P(ServerValues, EmptyTextAndEmptyBlobAreNotNull) {
    const auto empty = AppendRow([](TZQuery& q) {
        q.FieldByName("s").SetAsString("");
        // m and b are written as empty streams, not left unset.
        q.FieldByName("m").LoadFromStream("");
        q.FieldByName("b").LoadFromStream("");
    });
    const auto nulls = AppendRow([](TZQuery& q) {
        // m is never assigned in this row, and the check below still expects it to be NULL.
        q.FieldByName("s").Clear();
        q.FieldByName("b").Clear();
    });
    ReadRow(empty);
    for (const char* name : {"s", "m", "b"}) {
        EXPECT_FALSE(query.FieldByName(name).IsNull()) << name;
        EXPECT_EQ(query.FieldByName(name).AsString(), "") << name;
    }
    ReadRow(nulls);
    for (const char* name : {"s", "m", "b"}) EXPECT_TRUE(query.FieldByName(name).IsNull()) << name;
    // On the server, exactly one row has an empty s and a non-null b.
    OpenSql(query, "SELECT count(*) FROM " + table + " WHERE s = '' AND b IS NOT NULL");
    EXPECT_EQ(query.Fields(0).AsInteger(), 1);
}

TEST_P(ServerValues, BlobsOfAnySizeTravelByteForByte) {
    // A 16 MiB blob.
    std::string big(16 * 1024 * 1024, '\0');
    // Each byte is computed from its index, so the content varies along the buffer.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (const std::string& blob : {std::string(1, '\0'), std::string("\xff\x00\x5c\x27", 4), big}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("b").LoadFromStream(blob); });
        ReadRow(id);
        std::string read;
        query.FieldByName("b").SaveToStream(read);
        EXPECT_EQ(read.size(), blob.size());
        // The comparison uses == inside EXPECT_TRUE, so a mismatch is reported without printing
        // both buffers.
        EXPECT_TRUE(read == blob);
        // octet_length checks the length the server stored, not only what comes back through the
        // client.
        OpenSql(query, "SELECT octet_length(b) FROM " + table + " WHERE id = " + std::to_string(id));
        EXPECT_EQ(query.Fields(0).AsLargeInt(), static_cast<std::int64_t>(blob.size()));
    }
}

TEST_P(ServerValues, DatesAndDateTimesTravelToTheMillisecond) {
    // A leap day with the largest millisecond value.
    const double moment = EncodeDateTime({2024, 2, 29, 23, 59, 58, 999});
    const double day = EncodeDateTime({1999, 12, 31});
    const auto id = AppendRow([&](TZQuery& q) {
        q.FieldByName("dt").SetAsDateTime(moment);
        q.FieldByName("da").SetAsFloat(day);
    });
    ReadRow(id);
    EXPECT_EQ(query.FieldByName("dt").AsDateTime(), moment);
    // The text form shows the milliseconds.
    EXPECT_EQ(query.FieldByName("dt").AsString(), "2024-02-29 23:59:58.999");
    EXPECT_EQ(query.FieldByName("da").AsFloat(), day);
    Exec(query, "INSERT INTO " + table + " (i, dt, da) VALUES (5, '2001-02-03 04:05:06.007', '2001-02-03')");
    OpenSql(query, "SELECT dt, da FROM " + table + " WHERE i = 5");
    // The .007 in the server-parsed literal must read back as 7 ms.
    EXPECT_EQ(query.Fields(0).AsDateTime(), EncodeDateTime({2001, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(query.Fields(1).AsDateTime(), EncodeDateTime({2001, 2, 3}));
}

TEST_P(ServerValues, UnassignedColumnsGetDefaultsAndNumberingButExplicitNullStays) {
    const auto first = AppendRow([](TZQuery& q) { q.FieldByName("i").SetAsInteger(1); });
    // def is cleared explicitly, so it must stay NULL rather than take the default.
    const auto second = AppendRow([](TZQuery& q) { q.FieldByName("def").Clear(); });
    // No field is assigned at all.
    const auto third = AppendRow([](TZQuery&) {});
    // Consecutive ids show that the server numbered each appended row.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    ReadRow(first);
    EXPECT_EQ(query.FieldByName("def").AsString(), "dflt");
    ReadRow(second);
    EXPECT_TRUE(query.FieldByName("def").IsNull());
    ReadRow(third);
    EXPECT_EQ(query.FieldByName("def").AsString(), "dflt");
}

TEST_P(ServerValues, EditPostChangesOnlyTheKeyedRow) {
    for (int i = 0; i < 3; ++i) AppendRow([](TZQuery& q) { q.FieldByName("i").SetAsInteger(8); });
    // Three rows are read in id order.
    OpenSql(query, Select() + " WHERE i = 8 ORDER BY id");
    // The cursor moves to the second of the three rows.
    query.Next();
    const auto id = query.FieldByName("id").AsLargeInt();
    query.Edit();
    query.FieldByName("s").SetAsString("edited");
    query.FieldByName("i").SetAsInteger(8);  // the same value: still one row changed
    query.Post();
    // The rest of the result is still there after the UPDATE.
    query.Next();
    // One row is left after the edited one; after it, the result ends.
    EXPECT_FALSE(query.Eof());
    query.Next();
    EXPECT_TRUE(query.Eof());
    OpenSql(query, "SELECT id, s FROM " + table + " ORDER BY id");
    int rows = 0;
    for (; !query.Eof(); query.Next(), ++rows) {
        // Only the edited row has an s value; the other two keep NULL.
        if (query.Fields(0).AsLargeInt() == id)
            EXPECT_EQ(query.Fields(1).AsString(), "edited");
        else
            EXPECT_TRUE(query.Fields(1).IsNull());
    }
    EXPECT_EQ(rows, 3);
}

TEST_P(ServerValues, EditPostFailsWhenTheRowIsGone) {
    AppendRow([](TZQuery& q) { q.FieldByName("i").SetAsInteger(1); });
    OpenSql(query, Select());
    TZQuery other(&connection);
    // Another query on the same connection deletes the row while query still shows it.
    Exec(other, "DELETE FROM " + table);
    query.Edit();
    query.FieldByName("i").SetAsInteger(2);
    // The update finds no row, so Post must raise.
    EXPECT_THROW(query.Post(), EDatabaseError);
}

// The backup status record: an unquoted SELECT with a condition, then
// Append or Edit and Post, field names in the application's spelling.
TEST_P(ServerValues, StatusRecordAppendThenEdit) {
    Exec(query, "DROP TABLE IF EXISTS " + table + "_param");
    // A second table for this test, dropped at its end.
    Exec(query, "CREATE TABLE " + table + "_param (ID " + GetParam().autoId +
                    ", ParNr INTEGER, ParName VARCHAR(50), ValInt INTEGER, ValMemo " + GetParam().memoType +
                    ", ValFloat " + GetParam().doubleType + ")");
    for (int status : {1, 2}) {
        OpenSql(query, "SELECT * FROM " + table + "_param WHERE ParNr=8");
        // The first pass appends the status row and the second edits it.
        if (query.IsEmpty()) {
            query.Append();
            query.FieldByName("ParNr").SetAsInteger(8);
            query.FieldByName("ParName").SetAsString("TunoxBackup");
        } else {
            query.Edit();
        }
        query.FieldByName("ValInt").SetAsInteger(status);
        if (status == 1)
            query.FieldByName("ValMemo").SetAsString("Error: x\n second\n");
        else
            query.FieldByName("ValMemo").Clear();
        // The second pass writes 45000.5 + 2 = 45002.5.
        query.FieldByName("ValFloat").SetAsFloat(45000.5 + status);
        query.Post();
    }
    OpenSql(query, "SELECT * FROM " + table + "_param");
    EXPECT_EQ(query.FieldByName("ParName").AsString(), "TunoxBackup");
    EXPECT_EQ(query.FieldByName("ValInt").AsInteger(), 2);
    EXPECT_TRUE(query.FieldByName("ValMemo").IsNull());
    EXPECT_EQ(query.FieldByName("ValFloat").AsFloat(), 45002.5);
    query.Next();
    // Append followed by Edit leaves only one row.
    EXPECT_TRUE(query.Eof());
    Exec(query, "DROP TABLE " + table + "_param");
}

TEST_P(ServerValues, ParametersAreBoundNotPasted) {
    AppendRow([](TZQuery& q) { q.FieldByName("s").SetAsString("a'b\\c"); });
    query.SQL.Clear();
    query.SQL.Add("SELECT id FROM " + table);
    query.SQL.Add("WHERE s = :Value");
    // The parameter is bound by the name "value" although the SQL says ":Value", so the test
    // expects names to match regardless of case.
    query.ParamByName("value").SetAsString("a'b\\c");
    query.Open();
    EXPECT_FALSE(query.IsEmpty());
    // Bound as a value, this text matches no row.
    query.ParamByName("Value").SetAsString("x' OR '1'='1");
    query.Open();
    EXPECT_TRUE(query.IsEmpty());
}

TEST_P(ServerValues, AnotherStatementRunsWhileAResultStreams) {
    for (int i = 0; i < 50; ++i) AppendRow([&](TZQuery& q) { q.FieldByName("i").SetAsInteger(i); });
    OpenSql(query, Select() + " ORDER BY id");
    TZQuery other(&connection);
    // A second statement on the same connection runs while the first result is still open.
    OpenSql(other, "SELECT count(*) FROM " + table);
    EXPECT_EQ(other.Fields(0).AsInteger(), 50);
    int rows = 0;
    // i was written as 0 to 49 in id order, so row n must hold n.
    for (; !query.Eof(); query.Next()) EXPECT_EQ(query.FieldByName("i").AsInteger(), rows++);
    EXPECT_EQ(rows, 50);
    // A result closed half-way leaves the connection usable.
    OpenSql(query, Select());
    query.Close();
    // The count must still work after a result that was closed before it was fully read.
    OpenSql(other, "SELECT count(*) FROM " + table);
    EXPECT_EQ(other.Fields(0).AsInteger(), 50);
}

// Values at the edges of what a backup can hold, written by the server and
// copied into a backup file as a backup copies a table: each stays what it
// was, or, where the backup file cannot hold it, becomes what the README
// says. Dates the calendar cannot hold keep the server's text.
struct EdgeValue {
    const char* column;   // da (DATE), dt (date-time with microseconds), aenddatum, d (double)
    const char* literal;  // as the server reads it
    const char* stored;   // quote() of the value in the backup file
};

// The PostgreSQL edge cases. Infinite and BC dates keep the server's text, microseconds are cut to
// milliseconds (.999999 is stored as .999), and doubles the backup cannot hold become NULL or 0.0.
const EdgeValue kPostgresEdges[] = {
    {"da", "'infinity'", "'infinity'"},
    {"da", "'-infinity'", "'-infinity'"},
    {"da", "'4713-01-01 BC'", "'4713-01-01 BC'"},
    {"dt", "'9999-12-31 23:59:59.999999'", "'9999-12-31 23:59:59.999'"},
    {"dt", "'-infinity'", "'-infinity'"},
    {"dt", "'4713-01-01 00:00:00 BC'", "'4713-01-01 00:00:00 BC'"},
    {"aenddatum", "'infinity'", "'infinity'"},
    {"aenddatum", "'4713-01-01 00:00:00 BC'", "'4713-01-01 00:00:00 BC'"},
    {"aenddatum", "'9999-12-31 23:59:59.999999'", "'9999-12-31 23:59:59.999'"},
    {"d", "'NaN'", "NULL"},  // SQLite has no NaN
    {"d", "'-0'", "0.0"},    // nor a negative zero
    {"d", "'Infinity'", "Inf"},
    {"d", "'-Infinity'", "-Inf"},
};

// The MariaDB edge cases. Dates with zero parts keep their text. aenddatum is a DATETIME without
// fractional seconds, so .999999 becomes .000.
const EdgeValue kMariaDbEdges[] = {
    {"da", "'2020-05-00'", "'2020-05-00'"},
    {"da", "'2020-00-00'", "'2020-00-00'"},
    {"da", "'0000-00-00'", "NULL"},  // the zero date names no day
    {"dt", "'9999-12-31 23:59:59.999999'", "'9999-12-31 23:59:59.999'"},
    {"dt", "'2020-05-00 10:11:12.5'", "'2020-05-00 10:11:12.500000'"},
    {"aenddatum", "'2020-00-00 08:00:00'", "'2020-00-00 08:00:00'"},
    {"aenddatum", "'9999-12-31 23:59:58.999999'", "'9999-12-31 23:59:58.000'"},  // the server cuts to the second
    {"d", "-0e0", "0.0"},
};

TEST_P(ServerValues, EdgeValuesReachTheBackupAsTheServerWroteThem) {
    const bool postgres = GetParam().envPrefix == "PG";
    const std::string edges = test::TestTablePrefix() + "edges";
    Exec(query, "DROP TABLE IF EXISTS " + edges);
    Exec(query, "CREATE TABLE " + edges +
                    (postgres ? " (id INTEGER, da DATE, dt TIMESTAMP, aenddatum TIMESTAMP, d "
                                "DOUBLE PRECISION)"
                              : " (id INTEGER, da DATE, dt DATETIME(6), aenddatum DATETIME, d "
                                "DOUBLE)"));
    // Dates with zero parts are accepted in the server's default mode;
    // the tests' own connection may run in a stricter one.
    if (!postgres) Exec(query, "SET SESSION sql_mode = ''");
    // Picks the cases of the engine under test.
    const std::span<const EdgeValue> cases =
        postgres ? std::span<const EdgeValue>(kPostgresEdges) : std::span<const EdgeValue>(kMariaDbEdges);
    // Row id i holds case i, so each stored value can be traced back to its case.
    for (std::size_t i = 0; i < cases.size(); ++i)
        Exec(query, "INSERT INTO " + edges + " (id, " + cases[i].column + ") VALUES (" + std::to_string(i) + ", " +
                        cases[i].literal + ")");

    test::TempDirectory dir;
    // The backup is a SQLite file in a temporary directory.
    TZConnection backupConnection;
    backupConnection.Protocol = "sqlite-3";
    backupConnection.Database = dir.File("backup.sq3");
    backupConnection.Connect();
    TZQuery backup(&backupConnection);
    // The backup spells the column AendDatum, and the checks below query it under that spelling.
    Exec(backup, "CREATE TABLE " + edges + " (id INTEGER, da DATE, dt DATETIME, AendDatum DATETIME, d DOUBLE)");
    TZQuery source(&connection);
    ASSERT_NO_THROW(test::CopyTable(edges, source, postgres ? dbtPostgreSQL : dbtMySQL, backup));
    source.Close();
    backup.Close();
    // The server table is dropped before the checks, which read only the backup.
    Exec(query, "DROP TABLE " + edges);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        // SameText compares without regard to letter case.
        const std::string column = SameText(cases[i].column, "aenddatum") ? "AendDatum" : cases[i].column;
        // SQLite's quote() gives the stored value as an SQL literal, so the check sees the stored
        // type as well as the value: quoted text, NULL, or a bare number.
        OpenSql(backup, "SELECT quote(" + column + ") FROM " + edges + " WHERE id = " + std::to_string(i));
        ASSERT_FALSE(backup.Eof()) << i;
        EXPECT_EQ(backup.Fields(0).AsString(), cases[i].stored) << cases[i].column << " " << cases[i].literal;
    }
}

// The test counts the session's prepared statements while rows are appended. Twenty appends with
// the same assigned columns share one statement. Appends with a different set replace it, and
// Close releases it.
TEST(PostgresStatements, ATableCopyPreparesItsInsertOnce) {
    TZConnection connection;
    test::ConnectTo(connection, test::ServerEngines()[0]);
    TZQuery query(&connection);
    const std::string table = test::TestTablePrefix() + "copy";
    // Two statements go in a single Exec call.
    Exec(query, "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table + " (a INTEGER, b TEXT)");
    TZQuery prepared(&connection);
    // The count uses a separate query on the same connection, so it sees this session's prepared
    // statements.
    const auto preparedCount = [&] {
        OpenSql(prepared, "SELECT count(*) FROM pg_prepared_statements");
        return prepared.Fields(0).AsInteger();
    };
    OpenSql(query, "SELECT * FROM " + table);
    for (int i = 0; i < 20; ++i) {
        query.Append();
        query.FieldByName("a").SetAsInteger(i);
        query.FieldByName("b").SetAsString("row");
        query.Post();
    }
    EXPECT_EQ(preparedCount(), 1);
    // Another set of assigned columns: another statement, the old one released.
    for (int i = 0; i < 3; ++i) {
        query.Append();
        query.FieldByName("a").SetAsInteger(i);
        query.Post();
    }
    EXPECT_EQ(preparedCount(), 1);
    query.Close();
    EXPECT_EQ(preparedCount(), 0);
    // 23 rows in all; only the first 20 assigned b.
    OpenSql(query, "SELECT count(*), count(b) FROM " + table);
    EXPECT_EQ(query.Fields(0).AsInteger(), 23);
    EXPECT_EQ(query.Fields(1).AsInteger(), 20);
    Exec(query, "DROP TABLE " + table);
}

// One instance of the suite runs per server engine, named after the engine.
INSTANTIATE_TEST_SUITE_P(Servers, ServerValues, ::testing::ValuesIn(test::ServerEngines()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tunox
