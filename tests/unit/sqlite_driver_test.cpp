/*
 * Exercises the query layer over an SQLite file: a fixture table holds one column per field kind,
 * rows go in through an editable query and come back through a fresh read, and SQLite's typeof
 * shows how each value was stored apart from what the layer reports. The cases cover number
 * limits, exact text and blob bytes, dates, defaults and explicit NULL, edits keyed by ID, bound
 * parameters, several statements in one call, and failing connections.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/temp_directory.h"
#include "util/date_time_number.h"

namespace tunox {
namespace {

using test::Bits;
using test::Exec;
using test::OpenSql;

// Each test gets a fresh file. ID is AUTOINCREMENT, so each appended row gets a higher ID. S is
// declared VARCHAR(5) to show that longer texts are not cut, and DEF carries a default for the
// tests on unassigned columns.
class SqliteDriver : public ::testing::Test {
protected:
    void SetUp() override {
        connection.Protocol = "sqlite-3";
        connection.Database = dir.File("test.sq3");
        connection.Connect();
        Exec(query,
             "CREATE TABLE v (ID INTEGER PRIMARY KEY AUTOINCREMENT, I INTEGER, L BIGINT, D DOUBLE, S VARCHAR(5), "
             "M TEXT, J JSON, B BLOB, DA DATE, DT DATETIME, DEF VARCHAR(10) DEFAULT 'dflt')");
    }

    // Appends a row through `set` and returns its ID.
    template <typename Set>
    std::int64_t AppendRow(Set set) {
        TZQuery append(&connection);
        OpenSql(append, "SELECT * FROM `v`");
        append.Append();
        set(append);
        append.Post();
        // max(ID) is the new row's ID because AUTOINCREMENT never hands out a lower or reused ID.
        TZQuery last(&connection);
        OpenSql(last, "SELECT max(ID) AS ID FROM v");
        return last.Fields(0).AsLargeInt();
    }

    // Opens `query` on the row with the given ID.
    void ReadRow(std::int64_t id) {
        OpenSql(query, "SELECT * FROM v WHERE ID = " + std::to_string(id));
        // An ASSERT here ends only this helper, not the calling test.
        ASSERT_FALSE(query.Eof());
    }

    // typeof shows SQLite's own storage class for the stored value, whatever the layer reports for
    // it.
    std::string StorageClass(std::int64_t id, const std::string& column) {
        TZQuery typeQuery(&connection);
        OpenSql(typeQuery, "SELECT typeof(" + column + ") FROM v WHERE ID = " + std::to_string(id));
        return typeQuery.Fields(0).AsString();
    }

    test::TempDirectory dir;
    TZConnection connection;
    TZQuery query{&connection};
};

TEST_F(SqliteDriver, FieldKindsComeFromTheDeclaredTypes) {
    OpenSql(query, "SELECT * FROM v");
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_TRUE(query.Eof());
    // INTEGER maps to ftInteger, BIGINT to ftLargeint, DOUBLE to ftFloat, VARCHAR to ftString,
    // TEXT and JSON both to ftMemo; an empty result still carries its fields.
    const std::pair<const char*, TFieldType> kinds[] = {
        {"ID", ftInteger}, {"I", ftInteger}, {"L", ftLargeint}, {"D", ftFloat},     {"S", ftString},   {"M", ftMemo},
        {"J", ftMemo},     {"B", ftBlob},    {"DA", ftDate},    {"DT", ftDateTime}, {"DEF", ftString},
    };
    ASSERT_EQ(query.FieldCount(), 11);
    for (const auto& [name, kind] : kinds) EXPECT_EQ(query.FieldByName(name).DataType(), kind) << name;
    // An unknown name gives null from FindField but a throw from FieldByName; the lookup ignores
    // case and returns the same field object.
    EXPECT_EQ(query.FindField("nope"), nullptr);
    EXPECT_THROW(query.FieldByName("nope"), EDatabaseError);
    EXPECT_EQ(&query.FieldByName("def"), &query.FieldByName("DEF"));
}

TEST_F(SqliteDriver, IntegersAtTheirLimitsSurvive) {
    // The extremes of a 64-bit value come back unchanged through L and are stored as SQLite
    // integers; the 32-bit extremes go through I.
    for (const std::int64_t value : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                                     std::numeric_limits<std::int64_t>::max()}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("L").SetAsLargeInt(value); });
        ReadRow(id);
        EXPECT_EQ(query.FieldByName("L").AsLargeInt(), value);
        EXPECT_EQ(StorageClass(id, "L"), "integer");
    }
    for (const std::int32_t value :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("I").SetAsInteger(value); });
        ReadRow(id);
        EXPECT_EQ(query.FieldByName("I").AsInteger(), value);
    }
}

TEST_F(SqliteDriver, DoublesSurviveBitForBit) {
    // Bits compares bit patterns, so 1.0/3.0, 1e308 near the top of the range and the smallest
    // subnormal 5e-324 must come back with every bit the same, stored as SQLite reals.
    for (const double value : {0.1, 1.0 / 3.0, 1e308, 5e-324, -2.5e-300, 1e300 * 10}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("D").SetAsFloat(value); });
        ReadRow(id);
        EXPECT_EQ(Bits(query.FieldByName("D").AsFloat()), Bits(value)) << value;
        EXPECT_EQ(StorageClass(id, "D"), "real");
    }
}

// SQLite writes a REAL-affinity value without fraction as an integer, so a
// DOUBLE column cannot keep the sign of -0.0; the layer itself carries it.
TEST_F(SqliteDriver, NegativeZeroKeepsItsSignWhereTheColumnAllowsIt) {
    // ANYVALUE has no declared type, so SQLite keeps the -0.0 as a real there; the D column reads
    // back as zero.
    Exec(query, "CREATE TABLE z (ID INTEGER PRIMARY KEY, ANYVALUE, D DOUBLE)");
    OpenSql(query, "SELECT * FROM z");
    query.Append();
    query.FieldByName("ANYVALUE").SetAsFloat(-0.0);
    query.FieldByName("D").SetAsFloat(-0.0);
    query.Post();
    OpenSql(query, "SELECT ANYVALUE, D FROM z");
    EXPECT_EQ(Bits(query.Fields(0).AsFloat()), Bits(-0.0));
    EXPECT_EQ(query.Fields(1).AsFloat(), 0.0);
}

TEST_F(SqliteDriver, TextsSurviveByteForByteAndAreNeverCut) {
    // Multibyte UTF-8, a four-byte sequence, a text longer than S's five characters, and an
    // embedded NUL that the length-10 constructor keeps.
    const std::string texts[] = {"Grüße aus Köln", "中文字符测试", "emoji \xF0\x9F\x98\x80 four bytes",
                                 "far longer than five", std::string("nul\0inside", 10)};
    for (const std::string& text : texts) {
        const auto id = AppendRow([&](TZQuery& q) {
            q.FieldByName("S").SetAsString(text);
            // LoadFromStream and SaveToStream carry the memo as a byte string, and M is stored as
            // SQLite text.
            q.FieldByName("M").LoadFromStream(text);
        });
        ReadRow(id);
        EXPECT_EQ(query.FieldByName("S").AsString(), text);
        std::string memo;
        query.FieldByName("M").SaveToStream(memo);
        EXPECT_EQ(memo, text);
        EXPECT_EQ(StorageClass(id, "M"), "text");
    }
}

TEST_F(SqliteDriver, EmptyTextAndEmptyBlobAreNotNull) {
    const auto id = AppendRow([&](TZQuery& q) {
        q.FieldByName("S").SetAsString("");
        // An empty string and an empty blob are stored as zero-length text and blob, while Clear
        // makes M NULL.
        q.FieldByName("B").LoadFromStream("");
        q.FieldByName("M").Clear();
    });
    ReadRow(id);
    EXPECT_FALSE(query.FieldByName("S").IsNull());
    EXPECT_EQ(StorageClass(id, "S"), "text");
    EXPECT_FALSE(query.FieldByName("B").IsNull());
    EXPECT_EQ(StorageClass(id, "B"), "blob");
    EXPECT_TRUE(query.FieldByName("M").IsNull());
}

TEST_F(SqliteDriver, BlobsOfAnySizeSurvive) {
    std::string big(16 * 1024 * 1024, '\0');
    // The bytes are computed from their index, so a shifted or lost stretch changes the content,
    // not just the size.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (const std::string& blob : {std::string(1, '\xff'), std::string("\0\x01\x02", 3), big}) {
        const auto id = AppendRow([&](TZQuery& q) { q.FieldByName("B").LoadFromStream(blob); });
        ReadRow(id);
        std::string read;
        query.FieldByName("B").SaveToStream(read);
        EXPECT_EQ(read.size(), blob.size());
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing the whole blob.
        EXPECT_TRUE(read == blob);
        EXPECT_EQ(StorageClass(id, "B"), "blob");
    }
}

TEST_F(SqliteDriver, DatesAreStoredAsTextToTheMillisecond) {
    // The moment falls on a leap day with 999 ms; the layer writes YYYY-MM-DD HH:MM:SS.mmm as
    // text, the DATE column only the date, and both read back as the exact same doubles.
    const double moment = EncodeDateTime({2024, 2, 29, 23, 59, 58, 999});
    const double day = EncodeDateTime({1999, 12, 31});
    const auto id = AppendRow([&](TZQuery& q) {
        q.FieldByName("DT").SetAsDateTime(moment);
        q.FieldByName("DA").SetAsFloat(day);
    });
    ReadRow(id);
    EXPECT_EQ(query.FieldByName("DT").AsString(), "2024-02-29 23:59:58.999");
    EXPECT_EQ(query.FieldByName("DA").AsString(), "1999-12-31");
    EXPECT_EQ(StorageClass(id, "DT"), "text");
    EXPECT_EQ(query.FieldByName("DT").AsDateTime(), moment);
    EXPECT_EQ(query.FieldByName("DA").AsFloat(), day);
}

// A column left unassigned is left out of the INSERT and takes its default 'dflt', while Clear
// sends an explicit NULL that overrides it; IDs go up by one per row.
TEST_F(SqliteDriver, UnassignedColumnsGetDefaultsAndNumberingButExplicitNullStays) {
    const auto first = AppendRow([](TZQuery& q) { q.FieldByName("I").SetAsInteger(1); });
    const auto second = AppendRow([](TZQuery& q) { q.FieldByName("DEF").Clear(); });
    EXPECT_EQ(second, first + 1);
    ReadRow(first);
    EXPECT_EQ(query.FieldByName("DEF").AsString(), "dflt");
    ReadRow(second);
    EXPECT_TRUE(query.FieldByName("DEF").IsNull());
    const auto third = AppendRow([](TZQuery&) {});
    ReadRow(third);
    EXPECT_EQ(query.FieldByName("DEF").AsString(), "dflt");
}

TEST_F(SqliteDriver, AppendWhileTheResultIsOpenInsertsEveryRow) {
    Exec(query, "BEGIN EXCLUSIVE TRANSACTION");
    OpenSql(query, "SELECT * FROM `v`");
    for (int i = 0; i < 1000; ++i) {
        query.Append();
        query.FieldByName("I").SetAsInteger(i);
        if (i % 2 == 0) query.FieldByName("S").SetAsString("x");
        query.Post();
    }
    query.Close();
    Exec(query, "COMMIT TRANSACTION");
    OpenSql(query, "SELECT count(*), sum(I), count(S) FROM v");
    EXPECT_EQ(query.Fields(0).AsInteger(), 1000);
    EXPECT_EQ(query.Fields(1).AsInteger(), 999 * 1000 / 2);
    EXPECT_EQ(query.Fields(2).AsInteger(), 500);
}

// One query posting rows whose assigned columns change from row to row: the
// kept INSERT is rebuilt whenever the set changes, and every value lands in
// its own column.
TEST_F(SqliteDriver, ChangingColumnSetsFromRowToRowLandInTheirColumns) {
    struct Row {
        bool setI, setS, setB;
    };
    // The assigned columns change between rows, for example row 2 sets only S and row 5 none; B
    // for row n is n+1 copies of letter 'a'+n, so row 3 holds dddd.
    const Row rows[] = {{true, true, true}, {true, true, true},    {false, true, false}, {true, false, true},
                        {true, true, true}, {false, false, false}, {false, true, false}};
    OpenSql(query, "SELECT * FROM `v`");
    for (int n = 0; n < static_cast<int>(std::size(rows)); ++n) {
        query.Append();
        if (rows[n].setI) query.FieldByName("I").SetAsInteger(100 + n);
        if (rows[n].setS) query.FieldByName("S").SetAsString("s" + std::to_string(n));
        if (rows[n].setB) query.FieldByName("B").LoadFromStream(std::string(n + 1, static_cast<char>('a' + n)));
        query.Post();
    }
    query.Close();
    OpenSql(query, "SELECT I, S, B FROM v ORDER BY ID");
    for (int n = 0; n < static_cast<int>(std::size(rows)); ++n, query.Next()) {
        ASSERT_FALSE(query.Eof()) << n;
        EXPECT_EQ(query.Fields(0).IsNull(), !rows[n].setI) << n;
        if (rows[n].setI) {
            EXPECT_EQ(query.Fields(0).AsInteger(), 100 + n) << n;
        }
        EXPECT_EQ(query.Fields(1).IsNull(), !rows[n].setS) << n;
        if (rows[n].setS) {
            EXPECT_EQ(query.Fields(1).AsString(), "s" + std::to_string(n)) << n;
        }
        EXPECT_EQ(query.Fields(2).IsNull(), !rows[n].setB) << n;
        if (rows[n].setB) {
            EXPECT_EQ(query.Fields(2).AsBytes(), std::string(n + 1, static_cast<char>('a' + n))) << n;
        }
    }
    EXPECT_TRUE(query.Eof());
}

TEST_F(SqliteDriver, EditPostChangesOnlyTheKeyedRow) {
    // Three rows with I=8; the edit targets the second, and Post's change is keyed by its ID, so
    // RowsAffected is 1 and the other rows keep S NULL.
    for (int i = 0; i < 3; ++i) AppendRow([&](TZQuery& q) { q.FieldByName("I").SetAsInteger(8); });
    OpenSql(query, "SELECT * FROM v WHERE I=8");
    query.Next();  // the second row
    const auto id = query.FieldByName("ID").AsLargeInt();
    query.Edit();
    query.FieldByName("S").SetAsString("edited");
    query.FieldByName("M").Clear();
    query.Post();
    EXPECT_EQ(query.RowsAffected(), 1);
    OpenSql(query, "SELECT ID, S FROM v ORDER BY ID");
    for (; !query.Eof(); query.Next()) {
        if (query.Fields(0).AsLargeInt() == id)
            EXPECT_EQ(query.Fields(1).AsString(), "edited");
        else
            EXPECT_TRUE(query.Fields(1).IsNull());
    }
}

TEST_F(SqliteDriver, EditPostFailsWhenTheRowIsGoneOrTheTableHasNoKey) {
    AppendRow([](TZQuery& q) { q.FieldByName("I").SetAsInteger(1); });
    OpenSql(query, "SELECT * FROM v");
    TZQuery other(&connection);
    // Deleting through another query leaves the open result pointing at a row that is gone, so
    // Post finds nothing to change and throws.
    Exec(other, "DELETE FROM v");
    query.Edit();
    query.FieldByName("I").SetAsInteger(2);
    EXPECT_THROW(query.Post(), EDatabaseError);

    Exec(other, "CREATE TABLE nokey (a INTEGER)");
    Exec(other, "INSERT INTO nokey VALUES (1)");
    // A table without a primary key gives Post no key to match on, and it throws too.
    OpenSql(query, "SELECT * FROM nokey");
    query.Edit();
    query.Fields(0).SetAsInteger(2);
    EXPECT_THROW(query.Post(), EDatabaseError);
}

TEST_F(SqliteDriver, ReadOnlyQueryRefusesChanges) {
    TZReadOnlyQuery readOnly(&connection);
    OpenSql(readOnly, "SELECT * FROM v");
    // A read-only query refuses Append itself, before any row is set.
    EXPECT_THROW(readOnly.Append(), EDatabaseError);
}

TEST_F(SqliteDriver, ParametersAreBoundNotPasted) {
    AppendRow([](TZQuery& q) { q.FieldByName("S").SetAsString("a'b"); });
    query.SQL.Clear();
    query.SQL.Add("SELECT ID FROM v");
    // ParamByName ignores case, so value and Value name one parameter; ':Value' in quotes is plain
    // text, not a second one.
    query.SQL.Add("WHERE S = :Value AND ':Value' <> S");
    query.ParamByName("value").SetAsString("a'b");
    query.Open();
    EXPECT_FALSE(query.IsEmpty());
    // A value holding a quote and statement text is compared as one string, so no row matches, and
    // Open runs again with the new value without a Close.
    query.ParamByName("Value").SetAsString("x'); DROP TABLE v; --");
    query.Open();
    EXPECT_TRUE(query.IsEmpty());
}

TEST_F(SqliteDriver, ModuleStatementsRunAsWritten) {
    // The statements with which the backup prepares its file, each seen by
    // what it does (SQLite takes an unknown pragma without a word).
    const auto count = [&](const std::string& sql) {
        TZQuery read(&connection);
        OpenSql(read, sql);
        return read.Fields(0).AsInteger();
    };
    Exec(query, "CREATE TABLE mp3 (x INTEGER)");
    Exec(query, "CREATE TABLE checked (x INTEGER CHECK (x > 0), p INTEGER REFERENCES mp3 (x))");

    Exec(query, "BEGIN EXCLUSIVE TRANSACTION");
    // SQLite refuses a nested BEGIN while the exclusive transaction is open.
    EXPECT_THROW(Exec(query, "BEGIN"), EDatabaseError) << "a transaction is open";
    Exec(query, "PRAGMA foreign_keys = off");
    Exec(query, "PRAGMA ignore_check_constraints = 1");
    EXPECT_EQ(count("PRAGMA ignore_check_constraints"), 1);
    // With foreign_keys off and check constraints ignored, x=-1 breaks the check and p=42 has no
    // mp3 row, yet the insert goes through.
    EXPECT_NO_THROW(Exec(query, "INSERT INTO checked VALUES (-1, 42)")) << "neither the check nor the reference holds";
    Exec(query, "DROP TABLE IF EXISTS `mp3`");
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'mp3'"), 0);
    Exec(query, "COMMIT TRANSACTION");
    // One Exec runs both BEGIN and ROLLBACK, which only works once the earlier transaction has
    // ended.
    EXPECT_NO_THROW(Exec(query, "BEGIN; ROLLBACK")) << "the transaction has ended";
    EXPECT_EQ(count("SELECT count(*) FROM checked"), 1);

    // Several statements separated by semicolons and a newline run in one call, making both the
    // table and its index.
    Exec(query, "CREATE TABLE a (x INTEGER); CREATE INDEX ax ON a (x);\nINSERT INTO a VALUES (1);");
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name IN ('a', 'ax')"), 2);
}

// The message keeps SQLite's own wording, and the error code is SQLite's result code.
TEST_F(SqliteDriver, ErrorsCarrySqlitesOwnMessage) {
    try {
        Exec(query, "SELECT * FROM missing_table");
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.Message().find("no such table: missing_table"), std::string::npos) << error.Message();
        EXPECT_EQ(error.ErrorCode(), SQLITE_ERROR);
    }
}

// Disconnect closes the open query, and Open afterwards throws instead of connecting again.
TEST_F(SqliteDriver, DisconnectClosesOpenQueries) {
    AppendRow([](TZQuery&) {});
    OpenSql(query, "SELECT * FROM v");
    connection.Disconnect();
    EXPECT_FALSE(query.Active());
    EXPECT_THROW(query.Open(), EDatabaseError);
}

// Pointing LibraryLocation at a missing file makes Connect fail with a message naming the path and
// the system's reason.
TEST(SqliteConnection, AMissingClientLibraryNamesTheFileAndTheReason) {
    test::TempDirectory dir;
    TZConnection connection;
    connection.Protocol = "sqlite-3";
    connection.Database = dir.File("x.sq3");
    connection.LibraryLocation = dir.File("libsqlite3-missing.so");
    try {
        connection.Connect();
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.Message().find(connection.LibraryLocation), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find("No such file"), std::string::npos) << error.Message();
    }
}

// A database path inside a missing directory cannot be opened, so Connect throws and the
// connection stays closed.
TEST(SqliteConnection, AFileThatCannotBeOpenedFails) {
    TZConnection connection;
    connection.Protocol = "sqlite";
    connection.Database = "/nonexistent-dir/x.sq3";
    EXPECT_THROW(connection.Connect(), EDatabaseError);
    EXPECT_FALSE(connection.Connected());
}

}  // namespace
}  // namespace tunox
