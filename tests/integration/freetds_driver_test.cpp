// The access layer's DB-Library driver against the TDS test server, through
// the real FreeTDS client library: the login and its properties, field
// kinds, values written as literals and read back, Append/Edit + Post, and
// errors, above all those that arrive in the middle of a result.

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <random>
#include <thread>

#include "database/catalogue_queries.h"
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/mssql_source.h"
#include "support/query_helpers.h"
#include "support/stalling_proxy.h"
#include "support/tds_test_server.h"
#include "support/temp_directory.h"
#include "util/date_time_number.h"

namespace tunox::test::mssql {
namespace {

// The test server's source schema, in the dialect that its init SQL is run in.
// FieldKindsFollowTheColumnTypes expects DOUBLE, TEXT, BLOB and DATE to come back as ftFloat,
// ftMemo, ftBlob and ftDateTime, and the default 7 on Status is checked by
// UnassignedColumnsGetDefaultsAndNumberingButAnExplicitNullStays.
constexpr const char* ItemTable = R"sql(
CREATE TABLE item (ID INTEGER NOT NULL PRIMARY KEY, Count32 INTEGER, Ratio DOUBLE, Name VARCHAR(50),
  Memo TEXT, Picture BLOB, Changed DATETIME, Born DATE, Status INTEGER DEFAULT 7);
)sql";

// Rows 1 to n, the one with ID `bad` holding a text where an integer belongs.
std::string RowsWithABadOne(int n, int bad) {
    // Example: n = 400 and bad = 300 give rows 1 to 400 in which only ID 300 holds text, so rows 1
    // to 299 can be read before the failure. A `bad` of 0 matches no ID and leaves every row
    // valid.
    return "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
           ") INSERT INTO item (ID, Count32, Name) SELECT i, i, 'row ' || i FROM k;\n"
           "UPDATE item SET Count32 = 'not a number' WHERE ID = " +
           std::to_string(bad) + ";\n";
}

class FreeTdsDriver : public ::testing::Test {
protected:
    // Must run before connection_ is used. Each test gets its own server over its own file in
    // dir_; `initSql` is run when the server is created.
    void Start(const std::string& initSql = ItemTable) {
        server_ = std::make_unique<TdsTestServer>(dir_.File("source.sqlite"), kUser, kPassword, kDatabase, initSql);
        connection_ = ConnectThroughTds(*server_);
    }

    // Inserts one row through Append + Post, values set by `set`.
    template <typename Set>
    void AppendItem(Set set) {
        // The whole table is opened so that Append has the full field list. Fields the callback
        // leaves unset are left to the insert's defaults.
        TZQuery append(connection_.get());
        OpenSql(append, "SELECT * FROM item");
        append.Append();
        set(append);
        append.Post();
        EXPECT_EQ(append.RowsAffected(), 1);
    }

    void OpenItem(TZQuery& query, int id) {
        OpenSql(query, "SELECT * FROM item WHERE ID = " + std::to_string(id));
        // A failing ASSERT here returns only from this helper, so the calling test carries on with
        // `query` at its end.
        ASSERT_FALSE(query.Eof()) << "no item " << id;
    }

    TempDirectory dir_;
    std::unique_ptr<TdsTestServer> server_;
    std::unique_ptr<TZConnection> connection_;
};

TEST_F(FreeTdsDriver, TheLoginCarriesHostPortUserPasswordDatabaseAndTdsVersion) {
    Start();
    const struct {
        const char* name;
        std::string password, database, tdsVersion;
        const char* refusal;  // nullptr: the login succeeds
        int code = 0;         // the server's message number of the refusal
    } cases[] = {
        {"as given", kPassword, kDatabase, "", nullptr},
        {"database in other letter case", kPassword, "tunoxdb", "", nullptr},
        {"TDS 7.2", kPassword, kDatabase, "7.2", nullptr},
        {"TDS 7.3", kPassword, kDatabase, "7.3", nullptr},
        {"TDS 7.4", kPassword, kDatabase, "7.4", nullptr},
        {"TDS 7.1", kPassword, kDatabase, "7.1", "This server speaks TDS 7.2 to 7.4; the client asked for version 0x71",
         18452},
        {"wrong password", "Pa55'w0rd;", kDatabase, "", "Login failed for user 'tunox_backup'.", 18456},
        {"unknown database", kPassword, "Elsewhere", "", "Cannot open database \"Elsewhere\" requested by the login.",
         4060},
    };
    // Each case uses a fresh TZConnection, so a refused login cannot leave state behind for the
    // next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZConnection connection;
        connection.Protocol = "FreeTDS_MsSQL>=2005";
        connection.HostName = server_->Host();
        connection.Port = server_->Port();
        connection.User = kUser;
        connection.Password = c.password;
        connection.Database = c.database;
        connection.ClientCodepage = "UTF-8";
        // With no tds_version property, the driver's own default version is used; that case must
        // log in.
        if (!c.tdsVersion.empty()) connection.Properties.Add("tds_version=" + c.tdsVersion);
        if (c.refusal == nullptr) {
            connection.Connect();
            TZQuery query(&connection);
            OpenSql(query, "SELECT COUNT(*) AS n FROM item");
            // The fixture's table is empty, so a count of 0 shows that the query reached the
            // requested database.
            EXPECT_EQ(query.FieldByName("n").AsInteger(), 0);
            continue;
        }
        try {
            connection.Connect();
            ADD_FAILURE() << "connected";
        } catch (const EDatabaseError& error) {
            EXPECT_NE(error.Message().find(c.refusal), std::string::npos) << error.Message();
            EXPECT_EQ(error.ErrorCode(), c.code);
            // The server's reason, without DB-Library's general words around it.
            EXPECT_EQ(error.Message().find("General SQL Server error"), std::string::npos) << error.Message();
            EXPECT_EQ(error.Message().find("(Success)"), std::string::npos) << error.Message();
        }
        // A refused login must leave the connection closed.
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(FreeTdsDriver, FieldKindsFollowTheColumnTypes) {
    Start();
    TZQuery query(connection_.get());
    OpenSql(query, "SELECT * FROM item");
    // The table is empty, so the kinds below come from the column description alone, not from any
    // row.
    EXPECT_TRUE(query.IsEmpty());
    const struct {
        const char* name;
        TFieldType kind;
    } columns[] = {
        {"ID", ftInteger},   {"Count32", ftInteger},  {"Ratio", ftFloat},   {"Name", ftString},    {"Memo", ftMemo},
        {"Picture", ftBlob}, {"Changed", ftDateTime}, {"Born", ftDateTime}, {"Status", ftInteger},
    };
    // All nine columns are listed, in the table's order; a field added to or dropped from the
    // result fails here.
    ASSERT_EQ(query.FieldCount(), static_cast<int>(std::size(columns)));
    for (int i = 0; i < query.FieldCount(); ++i) {
        EXPECT_EQ(query.Fields(i).FieldName(), columns[i].name);
        EXPECT_EQ(query.Fields(i).DataType(), columns[i].kind) << columns[i].name;
    }
}

TEST_F(FreeTdsDriver, ValuesTravelAsLiteralsAndComeBackUnchanged) {
    Start();
    // One MiB of pseudo-random bytes. The fixed seed makes every run write the same bytes.
    std::string megabyte(1 << 20, '\0');
    std::mt19937 random(7);
    for (auto& byte : megabyte) byte = static_cast<char>(random() & 0xFF);
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    std::string longText;
    // Repeated until it reaches at least 300,000 bytes: multi-byte UTF-8 sequences of several
    // lengths mixed with single quotes.
    while (longText.size() < 300'000)
        longText +=
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 'q' ";

    // Extreme values on purpose: the int32 limits, the largest and smallest positive doubles, a
    // negative DBL_MIN, quotes, comment and bracket marks, a colon word that looks like a
    // parameter, empty strings, and a lone NUL byte as a blob.
    const struct {
        std::int32_t count;
        double ratio;
        std::string name, memo, picture;
    } rows[] = {
        {std::numeric_limits<std::int32_t>::max(), 0.1, "O'Brien ''x'' ; -- [a] \"b\" :Name", longText, megabyte},
        {std::numeric_limits<std::int32_t>::min(), 1.0 / 3.0, "\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80", "", ""},
        {0, 1e308, "", "N'not a literal' 0x00", allBytes},
        {-1, 5e-324, "x", "\r\n\t", std::string(1, '\0')},
        {42, -2.5e-300, "y", "z", "z"},
        {7, DBL_MAX, "w", "w", "w"},
        {8, -DBL_MIN, "v", "v", "v"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        AppendItem([&](TZQuery& q) {
            // IDs are 1 to 7 in array order, which lets the ORDER BY ID read below walk the rows
            // in the same order.
            q.FieldByName("ID").SetAsInteger(static_cast<std::int32_t>(i + 1));
            q.FieldByName("Count32").SetAsInteger(rows[i].count);
            q.FieldByName("Ratio").SetAsFloat(rows[i].ratio);
            q.FieldByName("Name").SetAsString(rows[i].name);
            q.FieldByName("Memo").SetAsString(rows[i].memo);
            q.FieldByName("Picture").SetAsBytes(rows[i].picture);
        });

    TZQuery query(connection_.get());
    OpenSql(query, "SELECT * FROM item ORDER BY ID");
    for (const auto& row : rows) {
        ASSERT_FALSE(query.Eof());
        SCOPED_TRACE(query.FieldByName("ID").AsInteger());
        EXPECT_EQ(query.FieldByName("Count32").AsInteger(), row.count);
        EXPECT_EQ(Bits(query.FieldByName("Ratio").AsFloat()), Bits(row.ratio));
        EXPECT_EQ(query.FieldByName("Name").AsString(), row.name);
        // EXPECT_TRUE with == keeps the long strings out of the failure output that EXPECT_EQ
        // would print.
        EXPECT_TRUE(query.FieldByName("Memo").AsString() == row.memo);
        // The second row writes empty strings; they must come back as empty values, not as NULL.
        EXPECT_FALSE(query.FieldByName("Memo").IsNull());
        EXPECT_TRUE(query.FieldByName("Picture").AsBytes() == row.picture);
        EXPECT_FALSE(query.FieldByName("Picture").IsNull());
        query.Next();
    }
    EXPECT_TRUE(query.Eof());
}

TEST_F(FreeTdsDriver, DateTimesKeepTheirValueToTheDatetimeTick) {
    Start();
    const struct {
        // 1/300 s rounding: 125 ms is 37.5 ticks, rounded to 38, read back as 127 ms. 250 ms is
        // exactly 75 ticks. 59.999 s rounds up to a whole second and carries into the next minute.
        // 3 ms is 0.9 ticks, or one tick, read as 3 ms.
        CalendarTime written, read;  // datetime keeps 1/300 s
    } cases[] = {
        {{2024, 2, 29, 13, 45, 30, 125}, {2024, 2, 29, 13, 45, 30, 127}},
        {{2024, 2, 29, 13, 45, 30, 250}, {2024, 2, 29, 13, 45, 30, 250}},
        {{2001, 2, 3, 4, 5, 59, 999}, {2001, 2, 3, 4, 6, 0, 0}},
        {{1899, 12, 30, 0, 0, 0, 0}, {1899, 12, 30, 0, 0, 0, 0}},
        {{1753, 1, 1, 0, 0, 0, 3}, {1753, 1, 1, 0, 0, 0, 3}},
        {{9999, 12, 31, 23, 59, 59, 997}, {9999, 12, 31, 23, 59, 59, 997}},
    };
    int id = 0;
    for (const auto& c : cases)
        AppendItem([&](TZQuery& q) {
            q.FieldByName("ID").SetAsInteger(++id);
            q.FieldByName("Changed").SetAsDateTime(EncodeDateTime(c.written));
            // Born gets only the date, so it must come back equal to the encoded date with no time
            // part.
            q.FieldByName("Born").SetAsDateTime(EncodeDateTime({c.written.year, c.written.month, c.written.day}));
        });
    TZQuery query(connection_.get());
    OpenSql(query, "SELECT Changed, Born FROM item ORDER BY ID");
    for (const auto& c : cases) {
        ASSERT_FALSE(query.Eof());
        // Changed is compared as formatted text and Born as a value, since only Changed goes
        // through tick rounding.
        EXPECT_EQ(FormatDateTimeText(query.Fields(0).AsDateTime()), FormatDateTimeText(EncodeDateTime(c.read)));
        EXPECT_EQ(query.Fields(1).AsDateTime(), EncodeDateTime({c.written.year, c.written.month, c.written.day}));
        query.Next();
    }
}

TEST_F(FreeTdsDriver, UnassignedColumnsGetDefaultsAndNumberingButAnExplicitNullStays) {
    Start();
    // Only Name is set: ID must be numbered 1 by the table, and Status must get its default 7.
    AppendItem([](TZQuery& q) { q.FieldByName("Name").SetAsString("defaults"); });
    AppendItem([](TZQuery& q) {
        q.FieldByName("Name").SetAsString("null");
        // An explicit NULL must reach the insert as NULL. Leaving the column out would give it the
        // default 7.
        q.FieldByName("Status").Clear();
    });
    TZQuery query(connection_.get());
    OpenSql(query, "SELECT ID, Name, Status FROM item ORDER BY ID");
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.Fields(0).AsInteger(), 1);
    EXPECT_EQ(query.Fields(2).AsInteger(), 7);
    query.Next();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.Fields(0).AsInteger(), 2);
    EXPECT_TRUE(query.Fields(2).IsNull());
}

TEST_F(FreeTdsDriver, EditPostUpdatesTheKeyedRowOnlyAndFailsWhenItIsGone) {
    Start(std::string(ItemTable) + "INSERT INTO item (ID, Name, Ratio) VALUES (1, 'one', 1.5), (2, 'two', 2.5);\n");
    {
        TZQuery edit(connection_.get());
        OpenItem(edit, 1);
        edit.Edit();
        edit.FieldByName("Name").SetAsString("eins 'quoted'");
        edit.FieldByName("Memo").SetAsString("\xE4\xB8\xAD");
        edit.Post();
        EXPECT_EQ(edit.RowsAffected(), 1);
    }
    TZQuery query(connection_.get());
    OpenSql(query, "SELECT Name, Memo, Ratio FROM item ORDER BY ID");
    EXPECT_EQ(query.Fields(0).AsString(), "eins 'quoted'");
    EXPECT_EQ(query.Fields(1).AsString(), "\xE4\xB8\xAD");
    // Ratio was not assigned and must keep 1.5; row 2 must keep a NULL Memo, so the update touched
    // only the keyed row's assigned fields.
    EXPECT_EQ(query.Fields(2).AsFloat(), 1.5);
    query.Next();
    EXPECT_EQ(query.Fields(0).AsString(), "two");
    EXPECT_TRUE(query.Fields(1).IsNull());
    query.Close();

    // The row goes away between reading and posting: nothing is updated,
    // and the post says so.
    TZQuery edit(connection_.get());
    OpenItem(edit, 2);
    // A second connection deletes the row that `edit` has read. The keyed update then matches no
    // row, and Post must throw.
    auto other = ConnectThroughTds(*server_);
    TZQuery remove(other.get());
    Exec(remove, "DELETE FROM item WHERE ID = 2");
    edit.Edit();
    edit.FieldByName("Name").SetAsString("zwei");
    EXPECT_THROW(edit.Post(), EDatabaseError);
}

TEST_F(FreeTdsDriver, ParametersAreWrittenAsEscapedLiterals) {
    Start(std::string(ItemTable) + "INSERT INTO item (ID, Name) VALUES (1, 'O''Brien'), (2, 'x');\n");
    const struct {
        const char* value;
        int rows;
    } cases[] = {
        {"O'Brien", 1},
        {"x' OR '1'='1", 0},
        {"x'; DROP TABLE item; --", 0},
        {"x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TZQuery query(connection_.get());
        SetSql(query, "SELECT * FROM item WHERE Name = :Name");
        query.ParamByName("Name").SetAsString(c.value);
        query.Open();
        int rows = 0;
        for (; !query.Eof(); query.Next()) ++rows;
        EXPECT_EQ(rows, c.rows);
    }
    TZQuery count(connection_.get());
    OpenSql(count, "SELECT COUNT(*) FROM item");
    // Two rows remain, so none of the values was run as a statement.
    EXPECT_EQ(count.Fields(0).AsInteger(), 2);
}

// A value that the server cannot send ends its result on the wire just as
// the result's real end does; the rows before it must not pass for all.
TEST_F(FreeTdsDriver, AnErrorInTheMiddleOfAResultIsNeverTakenForItsEnd) {
    Start(std::string(ItemTable) + RowsWithABadOne(400, 300));
    TZQuery query(connection_.get());
    int rows = 0;
    try {
        OpenSql(query, "SELECT * FROM item ORDER BY ID");
        for (; !query.Eof(); query.Next()) ++rows;
        // Reached only if the read stopped at row 299 as if the result had ended normally.
        ADD_FAILURE() << "the result ended after " << rows << " rows without an error";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.Message().find("Conversion failed when converting the value 'not a number' to data type int"),
                  std::string::npos)
            << error.Message();
        EXPECT_EQ(error.ErrorCode(), 245);
    }
    // IDs 1 to 299 are read; the error arrives at ID 300.
    EXPECT_EQ(rows, 299);
    // The session goes on.
    OpenSql(query, "SELECT COUNT(*) FROM item");
    // COUNT(*) does not convert Count32, so after the error the same connection can still count
    // all 400 rows.
    EXPECT_EQ(query.Fields(0).AsInteger(), 400);
}

// Another statement on the same connection makes the rest of a streaming
// result be read ahead; the error found there waits for the result's reader.
TEST_F(FreeTdsDriver, AnErrorReadAheadReachesTheResultsReaderAfterItsRows) {
    Start(std::string(ItemTable) + RowsWithABadOne(400, 300));
    TZQuery reader(connection_.get());
    // Opening fetches only part of the result; the rest, including the bad row, is still on the
    // wire.
    OpenSql(reader, "SELECT * FROM item ORDER BY ID");
    ASSERT_FALSE(reader.Eof());
    TZQuery other(connection_.get());
    // Running another statement on the same connection forces the reader's remaining rows to be
    // read ahead. The error found there must be kept for `reader`, not raised here.
    OpenSql(other, "SELECT Name FROM item WHERE ID = 400");
    EXPECT_EQ(other.Fields(0).AsString(), "row 400");
    other.Close();

    int rows = 0;
    EXPECT_THROW(
        {
            for (; !reader.Eof(); reader.Next()) ++rows;
        },
        EDatabaseError);
    // The reader still gets its 299 good rows and only then the error.
    EXPECT_EQ(rows, 299);
}

// Rows that nobody reads are still read to their end and dropped: those of
// a statement run for its effect, and a batch's later results once its
// first is read. When the connection is lost in the middle of them,
// DB-Library answers every further read with FAIL, never with the end: the
// statement fails with the reason instead of asking for ever.
TEST_F(FreeTdsDriver, AConnectionLostWhileRowsAreDroppedFailsTheStatement) {
    // 5000 valid rows, so any failure comes from the cut connection and not from the data.
    Start(std::string(ItemTable) + RowsWithABadOne(5000, 0));
    std::string marker;  // the statement travels in UTF-16
    // Each ASCII character followed by a zero byte gives the UTF-16LE form in which the statement
    // text appears on the wire.
    for (const char c : std::string("SELECT * FROM item")) marker += {c, '\0'};
    const struct {
        const char* what;
        const char* statement;
        // false: the statement is run with Exec and all its rows are dropped. true: the first
        // result is read, and the second is dropped as the query ends.
        bool opens;
    } cases[] = {
        {"run for its effect", "SELECT * FROM item", false},
        {"a later result of the batch", "SELECT ID FROM item WHERE ID = 1; SELECT * FROM item", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer stops after 16 KB, well inside the rows dropped; then
        // the connection is cut.
        StallingProxy proxy(server_->Port(), marker, 16 * 1024);
        auto connection = std::make_unique<TZConnection>();
        connection->Protocol = "FreeTDS_MsSQL>=2005";
        connection->HostName = server_->Host();
        connection->Port = proxy.Port();
        connection->Database = kDatabase;
        connection->User = kUser;
        connection->Password = kPassword;
        connection->Connect();

        // On a thread of its own, so that a statement that never returns
        // fails the test instead of holding it.
        std::packaged_task<std::string()> statement([connection = connection.get(), &c] {
            TZQuery query(connection);
            try {
                if (!c.opens) {
                    Exec(query, c.statement);
                } else {
                    OpenSql(query, c.statement);
                    while (!query.Eof()) query.Next();
                }
            } catch (const EDatabaseError& error) {
                return "failed: " + error.Message();
            }
            return std::string("succeeded");
        });
        std::future<std::string> outcome = statement.get_future();
        std::thread(std::move(statement)).detach();
        // Waits up to 3000 × 10 ms = 30 s for the answer to stall.
        for (int i = 0; i < 3000 && !proxy.Stalled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(proxy.Stalled());
        proxy.Cut();
        if (outcome.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the statement has not returned 60 seconds after its connection was lost";
            // A thread that never returns can be neither joined nor left behind.
            std::fflush(nullptr);
            // _Exit skips destructors, which could otherwise free the connection under the hung
            // thread. Output is flushed first so the test's report is not lost.
            std::_Exit(1);
        }
        const std::string result = outcome.get();
        EXPECT_TRUE(result.starts_with("failed: ")) << result;
        // The failure must carry the reason, which mentions EOF, not just a generic error.
        EXPECT_NE(result.find("EOF"), std::string::npos) << result;
    }
}

TEST_F(FreeTdsDriver, AFailingStatementCarriesTheServersMessageAndTheSessionGoesOn) {
    Start();
    TZQuery query(connection_.get());
    const struct {
        const char* statement;
        bool opens;
        const char* message;
        int code;      // SQL Server's message number for it
        int rowsLeft;  // a batch stops at its failing statement; those before it stand
    } cases[] = {
        {"INSERT INTO missing VALUES (1)", false, "no such table: missing", 208, 0},
        {"SELECT * FROM missing", true, "no such table: missing", 208, 0},
        {"SELECT absent FROM item", true, "no such column: absent", 207, 0},
        {"INSERT INTO item (ID) VALUES (1); INSERT INTO item (ID) VALUES (1)", false, "UNIQUE constraint failed", 2627,
         1},
        {"SET TEXTSIZE 2147483647; SELECT * FROM missing", true, "no such table: missing", 208, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            if (c.opens)
                OpenSql(query, c.statement);
            else
                Exec(query, c.statement);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& error) {
            EXPECT_NE(error.Message().find(c.message), std::string::npos) << error.Message();
            EXPECT_EQ(error.ErrorCode(), c.code);
        }
        // Checks that the session still works after each error; the DELETE then empties the table
        // for the next case.
        OpenSql(query, "SELECT COUNT(*) FROM item");
        EXPECT_EQ(query.Fields(0).AsInteger(), c.rowsLeft);
        Exec(query, "DELETE FROM item");
    }
}

TEST_F(FreeTdsDriver, CatalogueQueriesOfTheMsFamily) {
    Start();
    TZQuery query(connection_.get());
    EXPECT_TRUE(TableExists(query, "item", dbtMsSQL));
    // Both MS database kinds are accepted, and the upper-case name still matches.
    EXPECT_TRUE(TableExists(query, "ITEM", dbtFreeTDSMsSQL));  // the server's collation ignores case
    EXPECT_FALSE(TableExists(query, "mp3", dbtMsSQL));
    // "i_em" would match "item" under LIKE, where "_" stands for any single character; false shows
    // the name is compared exactly.
    EXPECT_FALSE(TableExists(query, "i_em", dbtMsSQL));  // "=" and no wildcard
    EXPECT_TRUE(FieldExists(query, "item", "ratio", dbtMsSQL));
    EXPECT_FALSE(FieldExists(query, "item", "nothing", dbtMsSQL));
    // A missing table gives false, not an error.
    EXPECT_FALSE(FieldExists(query, "missing", "ID", dbtMsSQL));
}

}  // namespace
}  // namespace tunox::test::mssql
