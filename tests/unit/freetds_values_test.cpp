/*
 * Checks the FreeTDS helpers that turn field values into T-SQL literals, map server column types
 * to field kinds and turn the server's day-and-millisecond pairs into date-time numbers. It then
 * checks two connection failures through the error message they raise. The literal and kind
 * helpers are tested from tables of cases. The connection tests reach no database: one dials a
 * port where nothing listens, the other names a client library that does not exist.
 */
#include "dbaccess/drivers/freetds_values.h"

#include <gtest/gtest.h>
#include <sybdb.h>

#include <limits>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "util/date_time_number.h"

namespace tunox {
namespace {

// Wraps the value and a target kind into the pair TdsLiteral takes. With the default ftUnknown the
// literal follows the value's own kind; the date cases below pass ftDateTime or ftDate to choose
// the form.
std::string Literal(const FieldValue& value, TFieldType target = ftUnknown) { return TdsLiteral({&value, target}); }

TEST(TdsLiteral, TextsAreNationalLiteralsWithQuotesDoubled) {
    // Each text becomes an N'…' literal with every single quote doubled, so two quotes give six
    // inside the outer pair. Backslashes, multi-byte characters and an embedded NUL pass
    // unchanged, and the injection-shaped text stays inside one literal.
    const std::pair<std::string, std::string> cases[] = {
        {"", "N''"},
        {"plain", "N'plain'"},
        {"it's", "N'it''s'"},
        {"''", "N''''''"},
        {"x'); DROP TABLE param; --", "N'x''); DROP TABLE param; --'"},
        {"Grüße 中文 \xF0\x9F\x98\x80", "N'Grüße 中文 \xF0\x9F\x98\x80'"},
        {"back\\slash", "N'back\\slash'"},
        {std::string("nul\0in", 6), std::string("N'nul\0in'", 9)},
    };
    for (const auto& [text, literal] : cases) {
        FieldValue value;
        value.SetText(text);
        EXPECT_EQ(Literal(value), literal);
    }
}

TEST(TdsLiteral, OtherKindsAreWrittenSoTheServerReadsThemBack) {
    FieldValue value;
    // An empty FieldValue is null and is written as the keyword NULL.
    EXPECT_EQ(Literal(value), "NULL");
    value.SetInteger(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Literal(value), "-9223372036854775808");
    value.SetFloat(0.1);
    // 0.1 gets an E0 exponent so the literal is a float constant in T-SQL; 1e308 already carries
    // one, and 1/3 shows that sixteen digits are kept.
    EXPECT_EQ(Literal(value), "0.1E0");
    value.SetFloat(1e308);
    EXPECT_EQ(Literal(value), "1e+308");
    value.SetFloat(1.0 / 3.0);
    EXPECT_EQ(Literal(value), "0.3333333333333333E0");
    // Bytes become a 0x literal with two upper-case hex digits per byte, so no bytes give a bare
    // 0x.
    value.SetBytes({});
    EXPECT_EQ(Literal(value), "0x");
    value.SetBytes(std::string("\x00\xff\x27", 3));
    EXPECT_EQ(Literal(value), "0x00FF27");
    // One date-time number gives an ISO 8601 literal with milliseconds under ftDateTime. Under
    // ftDate it gives an unseparated yyyymmdd literal with the time dropped.
    value.SetFloat(EncodeDateTime({2024, 2, 29, 23, 59, 58, 999}));
    EXPECT_EQ(Literal(value, ftDateTime), "'2024-02-29T23:59:58.999'");
    EXPECT_EQ(Literal(value, ftDate), "'20240229'");
}

TEST(TdsColumnKind, MapsTheServerTypes) {
    const struct {
        int type;
        long length;
        TFieldType kind;
    } cases[] = {
        {SYBINT4, 4, ftInteger},         {SYBINT8, 8, ftLargeint},        {SYBINTN, 8, ftLargeint},
        {SYBFLT8, 8, ftFloat},           {SYBDECIMAL, 17, ftFloat},       {SYBVARCHAR, 50, ftString},
        {SYBCHAR, 0x7fffffff, ftMemo},   {SYBNTEXT, 16, ftMemo},          {SYBIMAGE, 16, ftBlob},
        {SYBBINARY, 0x7fffffff, ftBlob}, {SYBVARBINARY, 16, ftBytes},     {SYBDATETIME, 8, ftDateTime},
        {SYBMSDATE, 3, ftDate},          {SYBMSDATETIME2, 8, ftDateTime}, {SYBMSTIME, 5, ftTime},
    };
    // The same type can map differently by length: SYBCHAR with 0x7fffffff gives ftMemo, and
    // SYBBINARY with that length gives ftBlob, while SYBVARBINARY of 16 gives ftBytes. The type is
    // streamed on failure to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(TdsColumnKind(c.type, c.length), c.kind) << c.type;
}

// The pair is days since 1900-01-01 and milliseconds into that day. Day 45350 plus 86,399,999 ms
// is the last millisecond of 2024-03-01, and day -1 reaches back to 1899-12-31.
TEST(TdsDateTimeNumber, CountsFromTheFirstOfJanuary1900) {
    EXPECT_EQ(TdsDateTimeNumber(0, 0), EncodeDateTime({1900, 1, 1}));
    EXPECT_EQ(TdsDateTimeNumber(45350, 86'399'999), EncodeDateTime({2024, 3, 1, 23, 59, 59, 999}));
    EXPECT_EQ(TdsDateTimeNumber(-1, 6 * 3'600'000), EncodeDateTime({1899, 12, 31, 6, 0, 0, 0}));
}

// The refused connection must raise an error carrying DB-Library's server text and leave the
// connection closed.
TEST(FreeTdsConnection, AClosedPortFailsWithDbLibrarysMessage) {
    TZConnection connection;
    connection.Protocol = "FreeTDS_MsSQL>=2005";
    connection.HostName = "127.0.0.1";
    connection.Port = 1;  // nothing listens there
    connection.User = "sa";
    connection.Password = "x";
    try {
        connection.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.Message().find("Adaptive Server"), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(connection.Connected());
}

// A library path that does not exist makes Connect fail with a message naming both the path and
// the system's reason.
TEST(FreeTdsConnection, AMissingClientLibraryNamesTheFile) {
    TZConnection connection;
    connection.Protocol = "OleDB";
    connection.LibraryLocation = "/nonexistent/libsybdb.so.5";
    try {
        connection.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.Message().find("/nonexistent/libsybdb.so.5"), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find("No such file"), std::string::npos) << error.Message();
    }
}

}  // namespace
}  // namespace tunox
