// The TDS test server (tests/tds/) driven through the real FreeTDS
// DB-Library client: login, every column type, and the T-SQL that the
// application's SQL Server path sends.

#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "integration/tds_server_test_support.h"

namespace tunox::test::tds {
namespace {

// The fixture starts the server on an empty SQLite file here, so only the login, a constant SELECT
// and one SET statement are exercised; Connect logs in as kUser to kDatabase with TDS 7.4.
TEST_F(TdsServerTest, LogsInWithTheRightPasswordAndNegotiatesThePacketSize) {
    StartServer("");
    EXPECT_EQ(server_->Host(), "127.0.0.1");
    EXPECT_GT(server_->Port(), 0);
    auto connection = Connect();
    RecordProperty("client_library", DbLibraryVersion());
    // rfind with position 0 looks for "freetds" only at the very start, so this checks a prefix of
    // the version string.
    EXPECT_EQ(DbLibraryVersion().rfind("freetds", 0), 0u) << DbLibraryVersion();
    EXPECT_EQ(connection->PacketSize(), 4096);
    auto sets = connection->Execute("SELECT 42 AS answer");
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].rows.size(), 1u);
    EXPECT_EQ(sets[0].names[0], "answer");
    EXPECT_EQ(As<int32_t>(sets[0].rows[0][0]), 42);
    EXPECT_EQ(sets[0].count, 1);
    EXPECT_TRUE(connection->Run("SET TEXTSIZE 2147483647").ok);
}

// Each case changes one login field; the "other case" entry differs from kPassword only in its
// first letter, so the password must be compared case-sensitively.
TEST_F(TdsServerTest, RefusesAWrongLoginWithTheServersMessage) {
    StartServer("");
    struct Case {
        const char* what;
        std::string user, password, database;
        int tds_version;
        int number;
        std::string text;
    } cases[] = {
        {"wrong password", kUser, "wrong", kDatabase, DBVERSION_74, 18456, "Login failed for user 'tunox'."},
        {"password in other case", kUser, "s3cret'pass", kDatabase, DBVERSION_74, 18456,
         "Login failed for user 'tunox'."},
        {"unknown user", "sa", kPassword, kDatabase, DBVERSION_74, 18456, "Login failed for user 'sa'."},
        {"unknown database", kUser, kPassword, "Other", DBVERSION_74, 4060,
         "Cannot open database \"Other\" requested by the login. The login failed."},
        {"TDS 7.1", kUser, kPassword, kDatabase, DBVERSION_71, 18452,
         "This server speaks TDS 7.2 to 7.4; the client asked for version 0x71000001."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // TryLogin returns whether the login succeeded together with the collected messages, so a
        // refused login can be inspected instead of failing the test.
        DbLoginAttempt attempt = TryLogin({server_->ServerName(), c.user, c.password, c.database, c.tds_version, 0});
        EXPECT_FALSE(attempt.logged_in);
        bool found = false;
        for (const auto& message : attempt.messages) {
            // Any message of the attempt may match, by number and exact text together; other
            // messages in the list are not checked.
            found = found || (message.number == c.number && message.text == c.text);
        }
        // A DbBatchResult is built from the messages only to reuse MessageText for the failure
        // output.
        EXPECT_TRUE(found) << DbBatchResult{{}, false, attempt.messages}.MessageText();
    }
    // An empty login database means the server's own one.
    EXPECT_TRUE(TryLogin({server_->ServerName(), kUser, kPassword, "", DBVERSION_74, 0}).logged_in);
}

TEST_F(TdsServerTest, SelectsEveryTypeWithNullsAndEmptyValues) {
    // SampleInitSql gives three rows: ID 1 with a value in every column, ID 2 with NULLs, and ID 3
    // with zeros, empty strings, an empty blob and 1900-01-01.
    StartServer(SampleInitSql());
    auto connection = Connect();
    auto sets = connection->Execute("SELECT * FROM [sample] ORDER BY [ID]");
    ASSERT_EQ(sets.size(), 1u);
    const DbResultSet& set = sets[0];
    const std::vector<std::string> names{"ID",   "Count32", "Count64", "Ratio",   "Name",
                                         "Memo", "Extra",   "Picture", "Changed", "Born"};
    // The column order follows the CREATE TABLE in kSampleSchema.
    EXPECT_EQ(set.names, names);
    // What DB-Library makes of int, bigint, float, nvarchar(50),
    // nvarchar(max), varbinary(max) and datetime.
    const std::vector<int> types{SYBINT4, SYBINT4, SYBINT8,   SYBFLT8,     SYBCHAR,
                                 SYBCHAR, SYBCHAR, SYBBINARY, SYBDATETIME, SYBDATETIME};
    EXPECT_EQ(set.types, types);
    // nvarchar(50) holds up to 4 UTF-8 bytes per character on the
    // client; the (max) types tell themselves apart by their length.
    const std::vector<int> lengths{4, 4, 8, 8, 200, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 8, 8};
    // Name reports 200 = 50 characters × 4 bytes, while Memo, Extra and Picture all report
    // 0x7FFFFFFF.
    EXPECT_EQ(set.lengths, lengths);
    // The count is the row total the server reports after the rows.
    EXPECT_EQ(set.count, 3);
    ASSERT_EQ(set.rows.size(), 3u);

    const auto& values = set.rows[0];
    EXPECT_EQ(As<int32_t>(values[0]), 1);
    EXPECT_EQ(As<int32_t>(values[1]), std::numeric_limits<int32_t>::min());
    // 9007199254740993 is 2^53 + 1, which no double can hold, so a match shows the bigint travels
    // as an integer all the way.
    EXPECT_EQ(As<int64_t>(values[2]), 9007199254740993LL);
    // As copies the raw bytes, so exact equality with 0.1 holds only when the stored double
    // arrives unchanged.
    EXPECT_EQ(As<double>(values[3]), 0.1);
    EXPECT_EQ(values[4].bytes, "Grüße 日本");
    EXPECT_EQ(values[5].bytes, "Memo 'quoted'");
    EXPECT_EQ(values[6].bytes, "{\"a\": [1, 2]}");
    // The explicit length keeps the leading zero byte, where the plain char-pointer constructor
    // would stop.
    EXPECT_EQ(values[7].bytes, std::string("\x00\xFF\x7F\x80", 4));
    auto changed = As<DateTimeParts>(values[8]);
    EXPECT_EQ(changed.days, 45349);  // 2024-02-29
    // 13:45:56.789 is 14,867,036.7 ticks: SQL Server's datetime rounds
    // to the nearest 1/300 s, so the client reads 13:45:56.790.
    EXPECT_EQ(changed.ticks, 14867037);
    auto born = As<DateTimeParts>(values[9]);
    EXPECT_EQ(born.days, 44939);  // 2023-01-15
    EXPECT_EQ(born.ticks, 0);

    // Column 0 is skipped because ID is the primary key and holds 2 in this row; every other
    // column must arrive as NULL.
    for (size_t column = 1; column < set.rows[1].size(); ++column) {
        SCOPED_TRACE(names[column]);
        EXPECT_TRUE(set.rows[1][column].is_null);
    }
    // Empty texts and blobs stay empty, never NULL.
    for (size_t column : {4, 5, 6, 7}) {
        SCOPED_TRACE(names[column]);
        EXPECT_FALSE(set.rows[2][column].is_null);
        EXPECT_EQ(set.rows[2][column].bytes, "");
    }
    // Row 3 stores '1900-01-01', the datetime epoch, which is day 0.
    EXPECT_EQ(As<DateTimeParts>(set.rows[2][8]).days, 0);
}

TEST_F(TdsServerTest, SendsDoublesBitExact) {
    // Each pair is the decimal text written into SQLite and the double it must come back as,
    // including the smallest subnormal, the smallest normal and the largest finite value.
    const std::vector<std::pair<std::string, double>> values{
        {"0.1", 0.1},
        {"0.33333333333333331", 1.0 / 3.0},
        {"1e308", 1e308},
        {"5e-324", 5e-324},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"-2.5", -2.5},
        {"3.141592653589793", std::numbers::pi},
        {"123456789012345678", 123456789012345678.0},
    };
    std::string init = kSampleSchema;
    for (size_t i = 0; i < values.size(); ++i) {
        // The text goes in as a SQL literal, so SQLite does the parsing; ID i keeps the order for
        // the ORDER BY below.
        init += "INSERT INTO sample (ID, Ratio) VALUES (" + std::to_string(i) + ", " + values[i].first + ");\n";
    }
    StartServer(init);
    auto connection = Connect();
    auto sets = connection->Execute("SELECT Ratio FROM sample ORDER BY ID");
    ASSERT_EQ(sets[0].rows.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].first);
        // A float column must arrive as exactly eight bytes before its bits are compared.
        ASSERT_EQ(sets[0].rows[i][0].bytes.size(), sizeof(double));
        // memcmp compares bit patterns, so a value off in its last bit fails, as does any rounding
        // on the way.
        EXPECT_EQ(std::memcmp(sets[0].rows[i][0].bytes.data(), &values[i].second, sizeof(double)), 0);
    }
}

// Each literal must reach the client as days since 1900-01-01 and ticks of 1/300 s, rounded to the
// nearest tick. For example, 12:00 is 43,200 s × 300 = 12,960,000 ticks; 23:59:59.999 gives
// 25,919,999.7, which rounds to 25,920,000, a whole day, so it becomes the next day at tick 0;
// -0.25 is day -1 plus 0.75 day, that is 18 h × 3600 × 300 = 19,440,000.
TEST_F(TdsServerTest, SendsDateTimesRoundedToTheDatetimeTick) {
    const struct {
        const char* stored;  // SQL literal in the SQLite database
        int32_t days;        // since 1900-01-01
        int32_t ticks;       // 1/300 s
    } cases[] = {
        {"'1900-01-01 00:00:00'", 0, 0},
        {"'1899-12-30 00:00:00.000'", -2, 0},
        {"'1753-01-01'", -53690, 0},
        {"'2000-02-29 12:00'", 36583, 12960000},
        {"'2024-02-29T13:45:56.5'", 45349, 14866950},
        {"'20240229 13:45:56.790'", 45349, 14867037},
        {"'2024-03-01 00:00:00.003'", 45350, 1},
        {"'2024-03-01 00:00:00.0016666'", 45350, 0},  // just under half a tick
        {"'2024-03-01 00:00:00.0016667'", 45350, 1},  // just over
        {"'2024-03-01 23:59:59.999'", 45351, 0},      // rounds into the next day
        {"'9999-12-31 23:59:59.997'", 2958463, 25919999},
        // A number is days since 1900-01-01, as SQL Server converts a
        // float to datetime.
        {"45349.5", 45349, 12960000},
        {"-0.25", -1, 19440000},
    };
    std::string init = kSampleSchema;
    int id = 0;
    for (const auto& c : cases) {
        init += "INSERT INTO sample (ID, Changed) VALUES (" + std::to_string(id++) + ", " + c.stored + ");\n";
    }
    StartServer(init);
    auto connection = Connect();
    auto sets = connection->Execute("SELECT Changed FROM sample ORDER BY ID");
    ASSERT_EQ(sets[0].rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].stored);
        // The half-tick pair shows the rounding edge: 0.0016666 s × 300 = 0.49998 rounds to 0,
        // while 0.0016667 s gives 0.50001 and rounds to 1.
        auto parts = As<DateTimeParts>(sets[0].rows[i][0]);
        EXPECT_EQ(parts.days, cases[i].days);
        EXPECT_EQ(parts.ticks, cases[i].ticks);
    }

    // What datetime cannot hold is an error, not a wrong date.
    for (const char* stored : {"'1752-12-31'", "'2024-02-30'", "'yesterday'", "X'00'"}) {
        SCOPED_TRACE(stored);
        // Each bad value overwrites row 0 in turn, so every query meets exactly one value that
        // cannot convert.
        connection->Execute(std::string("UPDATE sample SET Changed = ") + stored + " WHERE ID = 0");
        // Run keeps the messages and the result sets together, so both the error and the empty
        // result can be checked.
        DbBatchResult result = connection->Run("SELECT Changed FROM sample WHERE ID = 0");
        bool found = false;
        for (const auto& message : result.messages) {
            // Either number is accepted, as long as the severity is 16.
            found = found || ((message.number == 241 || message.number == 242) && message.severity == 16);
        }
        EXPECT_TRUE(found) << result.MessageText();
        // The result set is still opened, with its column but no rows: the bad value stops it
        // instead of arriving as some date.
        ASSERT_EQ(result.sets.size(), 1u);
        EXPECT_TRUE(result.sets[0].rows.empty());
    }
}

TEST_F(TdsServerTest, UpdatesAndInsertsWithUnicodeLiteralsAndCountsRows) {
    StartServer(SampleInitSql());
    auto connection = Connect();
    // The doubled quote inside the N'' literal reads as one apostrophe, and IN (1, 2) must report
    // two changed rows.
    auto update =
        connection->Execute("UPDATE [sample] SET [Name] = N'Müller''s 東京', [Ratio] = 2.5 WHERE [ID] IN (1, 2)");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].count, 2);
    // The dbo schema prefix, a mixed-case hex literal, and characters such as ;, [, " and --
    // inside a string literal must all pass through as data.
    auto insert = connection->Execute(
        "INSERT INTO [dbo].[sample] ([ID], [Name], [Picture], [Changed]) "
        "VALUES (10, N'Ä;Ö [x] \"y\" -- z', 0x0A0B0c, '2024-01-02 03:04:05.000')");
    EXPECT_EQ(insert[0].count, 1);
    // Afterwards the table holds IDs 1, 2 and 10, which the ORDER BY below returns in that order.
    auto removed = connection->Execute("DELETE FROM sample WHERE ID = 3");
    EXPECT_EQ(removed[0].count, 1);

    auto sets = connection->Execute("SELECT [Name], [Ratio], [Picture] FROM sample ORDER BY ID");
    ASSERT_EQ(sets[0].rows.size(), 3u);
    EXPECT_EQ(sets[0].rows[0][0].bytes, "Müller's 東京");
    // Row index 1 is ID 2, which the UPDATE gave a Ratio of 2.5.
    EXPECT_EQ(As<double>(sets[0].rows[1][1]), 2.5);
    EXPECT_EQ(sets[0].rows[2][0].bytes, "Ä;Ö [x] \"y\" -- z");
    // 0x0A0B0c reads as three bytes; the lowercase digit parses like the uppercase ones.
    EXPECT_EQ(sets[0].rows[2][2].bytes, std::string("\x0A\x0B\x0C", 3));
}

// Each statement fails on its own; afterwards the same connection must still answer a query.
TEST_F(TdsServerTest, ReportsAFailingStatementAsAnErrorAndCarriesOn) {
    StartServer(SampleInitSql());
    auto connection = Connect();
    struct Case {
        const char* sql;
        int number;
        const char* text;
    } cases[] = {
        {"SELEC * FROM sample", 102, "near \"SELEC\": syntax error"},
        {"SELECT * FROM nosuch", 208, "no such table: nosuch"},
        {"SELECT * FROM \"nosuch\"", 208, "no such table: nosuch"},
        {"SELECT Nonesuch FROM sample", 207, "no such column: Nonesuch"},
        {"SELECT \"Nonesuch\" FROM sample", 207, "no such column: Nonesuch"},
        {"INSERT INTO sample (ID) VALUES (1)", 2627, "UNIQUE constraint failed: sample.ID"},
        {"SELECT * FROM sample WHERE Name = N'open", 105, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        DbBatchResult result = connection->Run(c.sql);
        EXPECT_FALSE(result.ok);
        bool found = false;
        for (const auto& message : result.messages) {
            // A null text means only number and severity are checked, as for the unterminated
            // literal.
            found = found || (message.number == c.number && message.severity == 16 &&
                              (c.text == nullptr || message.text == c.text));
        }
        EXPECT_TRUE(found) << result.MessageText();
    }
    // Three rows remain: the duplicate-key INSERT added nothing, and the connection still runs
    // queries after all the errors.
    auto sets = connection->Execute("SELECT COUNT(*) FROM sample");
    EXPECT_EQ(As<int32_t>(sets[0].rows[0][0]), 3);
}

TEST_F(TdsServerTest, AnswersInformationSchemaTablesAndProbes) {
    // A second table, whose name contains a space, is added next to the sample table.
    StartServer(SampleInitSql() + "CREATE TABLE [other table] (x INTEGER);\n");
    auto connection = Connect();
    auto found = connection->Execute("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = N'sample'");
    ASSERT_EQ(found[0].rows.size(), 1u);
    const std::vector<std::string> names{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"};
    EXPECT_EQ(found[0].names, names);
    // TABLE_CATALOG reports the login database name the server was started with.
    EXPECT_EQ(found[0].rows[0][0].bytes, kDatabase);
    EXPECT_EQ(found[0].rows[0][1].bytes, "dbo");
    EXPECT_EQ(found[0].rows[0][2].bytes, "sample");
    EXPECT_EQ(found[0].rows[0][3].bytes, "BASE TABLE");
    // "=" takes no wildcards, and ignores case as SQL Server's default
    // collation does.
    EXPECT_TRUE(connection
                    ->Execute("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = "
                              "N'sampl_'")[0]
                    .rows.empty());
    // Bracketed schema and view names plus an upper-case name still find the lower-case table,
    // which comes back in its stored case.
    auto upper = connection->Execute("SELECT * FROM [INFORMATION_SCHEMA].[TABLES] WHERE TABLE_NAME = N'SAMPLE'");
    ASSERT_EQ(upper[0].rows.size(), 1u);
    EXPECT_EQ(upper[0].rows[0][2].bytes, "sample");
    EXPECT_EQ(connection
                  ->Execute("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = "
                            "N'other table'")[0]
                  .rows.size(),
              1u);
    // A table created now is seen by the next catalogue query.
    connection->Execute("CREATE TABLE mp3 (ID INTEGER PRIMARY KEY)");
    EXPECT_EQ(connection
                  ->Execute("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE "
                            "TABLE_NAME = N'mp3'")[0]
                  .rows.size(),
              1u);

    // The column probe: double-quoted name, columns even of an empty result.
    auto probe = connection->Execute("SELECT * FROM \"mp3\"");
    // A query on an empty table still returns one result set, with its column names and a count of
    // 0.
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_EQ(probe[0].names, std::vector<std::string>{"ID"});
    EXPECT_TRUE(probe[0].rows.empty());
    EXPECT_EQ(probe[0].count, 0);

    // The primary key of a table, by the standard catalogue views.
    auto key = connection->Execute(
        "SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS t "
        "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k ON k.CONSTRAINT_NAME = t.CONSTRAINT_NAME "
        "AND k.TABLE_NAME = t.TABLE_NAME WHERE t.CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "AND t.TABLE_NAME = N'sample' ORDER BY k.ORDINAL_POSITION");
    ASSERT_EQ(key[0].rows.size(), 1u);
    EXPECT_EQ(key[0].rows[0][0].bytes, "ID");
}

// Three SET statements, an UPDATE and two SELECTs arrive as one batch, separated by semicolons and
// a newline.
TEST_F(TdsServerTest, AcceptsSetStatementsAndRunsEveryStatementOfABatch) {
    StartServer(SampleInitSql());
    auto connection = Connect();
    auto sets = connection->Execute(
        "SET TEXTSIZE 2147483647; SET ANSI_NULLS ON; SET QUOTED_IDENTIFIER ON;\n"
        "UPDATE sample SET Count32 = 5 WHERE ID = 2;\n"
        "SELECT ID, Count32 FROM sample WHERE Count32 = 5; SELECT TOP 2 ID FROM sample ORDER BY ID");
    // The UPDATE's count and two results with rows.
    ASSERT_GE(sets.size(), 3u);
    // The SET statements may add entries of their own, so the two SELECT results are taken from
    // the end.
    const DbResultSet& selected = sets[sets.size() - 2];
    ASSERT_EQ(selected.rows.size(), 1u);
    // Only ID 2 got Count32 = 5 from the UPDATE.
    EXPECT_EQ(As<int32_t>(selected.rows[0][0]), 2);
    EXPECT_EQ(sets.back().rows.size(), 2u);
    // TOP 2 cuts the three rows to two, and the reported count must agree.
    EXPECT_EQ(sets.back().count, 2);
}

// Each case stores in row 3 a value SQLite accepts but the declared type cannot hold, such as
// 4294967296 = 2^32 in Count32 or 51 characters in the 50-character Name.
TEST_F(TdsServerTest, StopsAResultWhoseValueDoesNotFitItsType) {
    // SQLite keeps values that the SQL Server column type could not hold;
    // the server says so instead of sending a wrong value.
    const struct {
        const char* column;
        std::string stored;
        int number;
    } cases[] = {
        {"Count32", "4294967296", 8115},
        {"Count32", "1.5", 245},
        {"Count64", "'many'", 245},
        {"Ratio", "'abc'", 8114},
        {"Name", "'" + std::string(51, 'n') + "'", 8152},
        {"Picture", "12", 257},
    };
    // All three rows start with values that fit; each case then spoils only row 3, the last in ID
    // order.
    StartServer(std::string(kSampleSchema) +
                "INSERT INTO sample (ID, Count32, Count64, Ratio, Name, Picture) VALUES "
                "(1, 1, 1, 1, 'n', X'01'), (2, 2, 2, 2, 'n', X'02'), (3, 3, 3, 3, 'n', X'03');\n");
    auto connection = Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.stored);
        connection->Execute(std::string("UPDATE sample SET ") + c.column + " = " + c.stored + " WHERE ID = 3");
        DbBatchResult result = connection->Run(std::string("SELECT ") + c.column + " FROM sample ORDER BY ID");
        // DB-Library ends such a result as if it were complete (dbnextrow
        // gives NO_MORE_ROWS): only the server's message, the library's
        // SYBESMSG and the missing row count tell a reader that rows are
        // missing. A driver must watch its message handler while it reads.
        ASSERT_EQ(result.sets.size(), 1u);
        // Rows 1 and 2 arrive before the server stops at row 3.
        EXPECT_EQ(result.sets[0].rows.size(), 2u);
        // A count of -1 means no row count came for this result.
        EXPECT_EQ(result.sets[0].count, -1);
        bool server_said = false;
        bool library_said = false;
        for (const auto& message : result.messages) {
            server_said = server_said || (message.number == c.number && message.severity == 16);
            library_said = library_said || message.number == SYBESMSG;
        }
        EXPECT_TRUE(server_said) << result.MessageText();
        EXPECT_TRUE(library_said) << result.MessageText();
        // NULL fits every column type, so resetting row 3 leaves only one bad value for the next
        // case.
        connection->Execute(std::string("UPDATE sample SET ") + c.column + " = NULL WHERE ID = 3");
    }
    // The failed reads removed no row.
    EXPECT_EQ(As<int32_t>(connection->Execute("SELECT COUNT(*) FROM sample")[0].rows[0][0]), 3);
}

TEST_F(TdsServerTest, AcceptsUseOfItsOwnDatabaseOnly) {
    StartServer("");
    auto connection = Connect();
    // The login database, in brackets, is accepted.
    EXPECT_TRUE(connection->Run("USE [" + kDatabase + "]").ok);
    DbBatchResult other = connection->Run("USE master");
    EXPECT_FALSE(other.ok);
    bool found = false;
    // The refusal of another database must carry message 911.
    for (const auto& message : other.messages) found = found || message.number == 911;
    EXPECT_TRUE(found) << other.MessageText();
}
}  // namespace
}  // namespace tunox::test::tds
