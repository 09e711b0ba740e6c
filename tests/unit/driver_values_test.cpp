// The pure parts of the drivers: field kinds by column type, PostgreSQL's
// text forms, and libpq connection strings.

#include <gtest/gtest.h>
#include <mariadb/mysql.h>

#include <cmath>
#include <cstring>

#include "dbaccess/drivers/mysql_column_kind.h"
#include "dbaccess/drivers/mysql_time_value.h"
#include "dbaccess/drivers/postgresql_values.h"
#include "dbaccess/drivers/sqlite_column_kind.h"
#include "dbaccess/drivers/value_text.h"
#include "support/scoped_env.h"
#include "util/date_time_number.h"

namespace tunox {
namespace {

TEST(SqliteColumnKind, FollowsTheDeclaredType) {
    const std::pair<const char*, TFieldType> cases[] = {
        {"INTEGER", ftInteger}, {"int", ftInteger},         {"BIGINT", ftLargeint},    {"DOUBLE", ftFloat},
        {"REAL", ftFloat},      {"NUMERIC(10,2)", ftFloat}, {"VARCHAR(50)", ftString}, {"CHAR(3)", ftString},
        {"TEXT", ftMemo},       {"JSON", ftMemo},           {"CLOB", ftMemo},          {"BLOB", ftBlob},
        {"DATE", ftDate},       {"DATETIME", ftDateTime},   {"TIMESTAMP", ftDateTime}, {"TIME", ftTime},
        {"", ftString},         {"BOOLEAN", ftBoolean},
    };
    // The declared type text alone picks the kind. Letter case and a size in brackets make no
    // difference, and an empty declared type reads as a string.
    for (const auto& [declared, kind] : cases) EXPECT_EQ(SqliteColumnKind(declared), kind) << declared;
}

// Besides the column type, the unsigned flag and the character set decide the kind: in these cases
// set 45 gives text kinds and set 63 gives byte kinds for the same type.
TEST(MysqlColumnKind, FollowsTypeFlagsAndCharacterSet) {
    const struct {
        enum_field_types type;
        unsigned int flags;
        unsigned int charset;
        TFieldType kind;
    } cases[] = {
        {MYSQL_TYPE_LONG, 0, 63, ftInteger},
        {MYSQL_TYPE_LONG, UNSIGNED_FLAG, 63, ftLargeint},
        {MYSQL_TYPE_LONGLONG, 0, 63, ftLargeint},
        {MYSQL_TYPE_DOUBLE, 0, 63, ftFloat},
        {MYSQL_TYPE_NEWDECIMAL, 0, 63, ftFMTBcd},
        {MYSQL_TYPE_BIT, UNSIGNED_FLAG, 63, ftLargeint},  // the number its bits make
        {MYSQL_TYPE_VAR_STRING, 0, 45, ftString},
        {MYSQL_TYPE_VAR_STRING, 0, 63, ftBytes},
        {MYSQL_TYPE_BLOB, 0, 45, ftMemo},
        {MYSQL_TYPE_BLOB, 0, 63, ftBlob},
        {MYSQL_TYPE_DATE, 0, 63, ftDate},
        {MYSQL_TYPE_DATETIME, 0, 63, ftDateTime},
        {MYSQL_TYPE_TIMESTAMP, 0, 63, ftDateTime},
        {MYSQL_TYPE_TIME, 0, 63, ftTime},
        {MYSQL_TYPE_JSON, 0, 45, ftMemo},
        {MYSQL_TYPE_STRING, ENUM_FLAG, 63, ftString},
    };
    // An unsigned LONG becomes ftLargeint, since its top values exceed a signed 32-bit int, while
    // an ENUM-flagged STRING stays ftString.
    for (const auto& c : cases) EXPECT_EQ(MysqlColumnKind(c.type, c.flags, c.charset), c.kind) << c.type;
}

// Value-initialising zeroes every member first, so neg stays 0 unless a caller sets it afterwards,
// as the negative span below does.
MYSQL_TIME MysqlTime(unsigned y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0,
                     unsigned long micro = 0) {
    MYSQL_TIME t{};
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.second_part = micro;
    return t;
}

// Each date or date-time as the binary protocol sends it, and what the
// field then holds: a number, the server's text (zero parts) or NULL.
TEST(MysqlTimeValue, DatesWithZeroPartsStayTheServersText) {
    // As these cases use them, the three members mark a time-only column, a date-only column, and
    // the count of fractional digits that a date-time's text carries.
    const MysqlTimeColumn date{false, true, 0}, dateTime{false, false, 0}, dateTime6{false, false, 6},
        dateTime3{false, false, 3};
    const struct {
        MYSQL_TIME time;
        MysqlTimeColumn column;
        const char* text;
    } texts[] = {
        {MysqlTime(2020, 5, 0), date, "2020-05-00"},
        {MysqlTime(2020, 0, 0), date, "2020-00-00"},
        {MysqlTime(0, 0, 15), date, "0000-00-15"},
        {MysqlTime(2020, 5, 0, 10, 11, 12), dateTime, "2020-05-00 10:11:12"},
        {MysqlTime(2020, 0, 1, 0, 0, 0, 500000), dateTime6, "2020-00-01 00:00:00.500000"},
        {MysqlTime(2020, 0, 1, 23, 59, 59, 999900), dateTime3, "2020-00-01 23:59:59.999"},
        {MysqlTime(0, 0, 0, 10, 0, 0), dateTime, "0000-00-00 10:00:00"},
    };
    FieldValue v;
    for (const auto& c : texts) {
        ReadMysqlTime(c.time, c.column, v);
        EXPECT_EQ(v.kind, FieldValue::Text) << c.text;
        EXPECT_EQ(v.text, c.text);
    }
    // An all-zero date is NULL, not the text of zeros, for a date column and a date-time column
    // alike.
    ReadMysqlTime(MysqlTime(0, 0, 0), date, v);
    EXPECT_EQ(v.kind, FieldValue::Null);
    ReadMysqlTime(MysqlTime(0, 0, 0), dateTime6, v);
    EXPECT_EQ(v.kind, FieldValue::Null);
    // 250400 microseconds come out as .250: the number keeps milliseconds and the last 400
    // microseconds are lost.
    ReadMysqlTime(MysqlTime(2020, 5, 1, 6, 0, 0, 250400), dateTime6, v);
    ASSERT_EQ(v.kind, FieldValue::Float);
    EXPECT_EQ(FormatDateTimeText(v.number), "2020-05-01 06:00:00.250");
    // At the calendar's top, 999999 microseconds stay .999 and do not roll over into the next day.
    ReadMysqlTime(MysqlTime(9999, 12, 31, 23, 59, 59, 999999), dateTime6, v);
    EXPECT_EQ(FormatDateTimeText(v.number), "9999-12-31 23:59:59.999");
    // A negative time span becomes a signed day count: 30 hours is 1.25 days, so the number is
    // -1.25.
    MYSQL_TIME span = MysqlTime(0, 0, 0, 30, 0, 0);
    span.neg = 1;
    ReadMysqlTime(span, {true, false, 0}, v);
    EXPECT_EQ(v.number, -1.25);
}

TEST(PostgresValues, KindsFollowTheTypeOids) {
    const std::pair<PgOid, TFieldType> cases[] = {
        {23, ftInteger},    {21, ftInteger}, {20, ftLargeint}, {701, ftFloat},   {1700, ftFloat}, {1043, ftString},
        {25, ftMemo},       {114, ftMemo},   {3802, ftMemo},   {17, ftBlob},     {1082, ftDate},  {1114, ftDateTime},
        {1184, ftDateTime}, {1083, ftTime},  {16, ftBoolean},  {2950, ftString},
    };
    for (const auto& [oid, kind] : cases) EXPECT_EQ(PostgresColumnKind(oid), kind) << oid;
}

TEST(PostgresValues, TextFormsBecomeExactValues) {
    FieldValue v;
    // The text of the smallest 64-bit integer must become an Integer of exactly that value, with
    // no overflow at the negative end.
    ReadPostgresText(20, "-9223372036854775808", v);
    EXPECT_EQ(v.kind, FieldValue::Integer);
    EXPECT_EQ(v.integer, INT64_MIN);
    ReadPostgresText(701, "0.1", v);
    EXPECT_EQ(v.number, 0.1);
    ReadPostgresText(701, "-0", v);
    EXPECT_TRUE(std::signbit(v.number));
    // Parsing at single precision and then widening gives a double that differs from 0.1, which
    // shows the text was not read as a double.
    ReadPostgresText(700, "0.1", v);  // a real: the float nearest to 0.1
    EXPECT_EQ(v.number, static_cast<double>(0.1f));
    ReadPostgresText(701, "Infinity", v);
    EXPECT_TRUE(std::isinf(v.number));
    // The hex form after the backslash-x prefix becomes raw Bytes, zero byte included, which is
    // why the expected string is built with an explicit length of 4.
    ReadPostgresText(17, "\\x00ff5c27", v);
    EXPECT_EQ(v.kind, FieldValue::Bytes);
    EXPECT_EQ(v.text, std::string("\x00\xff\x5c\x27", 4));
    ReadPostgresText(17, "\\x", v);
    EXPECT_EQ(v.kind, FieldValue::Bytes);
    EXPECT_EQ(v.text, "");
    ReadPostgresText(1114, "2024-02-29 23:59:58.9994", v);
    EXPECT_EQ(v.number, EncodeDateTime({2024, 2, 29, 23, 59, 58, 999}));
    ReadPostgresText(1082, "1999-12-31", v);
    EXPECT_EQ(v.number, EncodeDateTime({1999, 12, 31}));
    ReadPostgresText(1082, "infinity", v);
    EXPECT_EQ(v.kind, FieldValue::Text);
    // A time of day is a fraction of one day: 6 of 24 hours is 0.25.
    ReadPostgresText(1083, "06:00:00", v);
    EXPECT_EQ(v.number, 0.25);
    ReadPostgresText(1043, "", v);
    EXPECT_EQ(v.kind, FieldValue::Text);
    EXPECT_EQ(v.text, "");
}

// A timestamp with time zone is one instant, whatever zone the server wrote
// it in: it becomes the run's local time.
TEST(PostgresValues, TimestampWithZoneIsTheInstantInLocalTime) {
    // Traced for two cases: minus 5:30 puts 23:59:58 at 05:29:58 UTC on the next day, and one
    // winter hour gives 06:29:58. 12:00:00 minus 0:53:28 is 11:06:32 UTC, and two summer hours
    // give 13:06:32.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-02-29 23:59:58.5+01", "2024-02-29 23:59:58.500"},
        {"2024-02-29 23:59:58-05:30", "2024-03-01 06:29:58.000"},
        {"2024-07-01 12:00:00+09", "2024-07-01 05:00:00.000"},  // summer time in Berlin
        {"1969-12-31 23:59:59.9995+00", "1970-01-01 01:00:00.000"},
        {"2024-07-01 12:00:00+00:53:28", "2024-07-01 13:06:32.000"},
    };
    {
        // TZ is set only inside this block, and tzset makes the C library reread it for the
        // local-time conversion.
        const test::ScopedEnv zone("TZ", "Europe/Berlin");
        tzset();
        FieldValue v;
        for (const auto& [text, local] : cases) {
            ReadPostgresText(1184, text, v);
            ASSERT_EQ(v.kind, FieldValue::Float) << text;
            // In the case just before midnight UTC, .9995 seconds round up to a whole second
            // across midnight, so the Berlin time reads 01:00:00.
            EXPECT_EQ(FormatDateTimeText(v.number), local) << text;
        }
    }
    tzset();  // the process's own zone again
}

// Dates and times that the calendar cannot hold stay the server's text;
// the others become date-time numbers, the top of year 9999 included.
TEST(PostgresValues, DatesOutsideTheCalendarStayText) {
    // Infinities, BC years, a five-digit year and hour 24 lie outside what a date-time number
    // holds, so each comes back as its own text.
    const std::pair<PgOid, const char*> texts[] = {
        {1082, "-infinity"},
        {1114, "infinity"},
        {1082, "4713-01-01 BC"},
        {1114, "4713-01-01 00:00:00 BC"},
        {1184, "4713-01-01 00:00:00+00:53:28 BC"},
        {1184, "0001-01-01 00:00:00+01 BC"},
        {1082, "10000-01-01"},
        {1083, "24:00:00"},
    };
    FieldValue v;
    for (const auto& [oid, text] : texts) {
        ReadPostgresText(oid, text, v);
        EXPECT_EQ(v.kind, FieldValue::Text) << text;
        EXPECT_EQ(v.text, text);
    }
    // The last microsecond of the calendar's top stays .999 instead of rounding up past it, and
    // the zoned form below gives the same value.
    ReadPostgresText(1114, "9999-12-31 23:59:59.999999", v);
    ASSERT_EQ(v.kind, FieldValue::Float);
    EXPECT_EQ(FormatDateTimeText(v.number), "9999-12-31 23:59:59.999");
    ReadPostgresText(1184, "9999-12-31 23:59:59.999999+00", v);
    EXPECT_EQ(FormatDateTimeText(v.number), "9999-12-31 23:59:59.999");
}

TEST(ValueText, DoublesAndDatesForTheServer) {
    // Each expected text is a short form that reads back to the same double: 0.1, a signed -0, and
    // the smallest subnormal.
    EXPECT_EQ(ExactFloatText(0.1), "0.1");
    EXPECT_EQ(ExactFloatText(-0.0), "-0");
    EXPECT_EQ(ExactFloatText(5e-324), "5e-324");
    const double moment = EncodeDateTime({2001, 2, 3, 4, 5, 6, 7});
    // The field kind picks the form: a date-time gives date, clock and milliseconds (7 ms as
    // .007), a date has no clock part, and a time has no date part.
    EXPECT_EQ(DateTimeTextFor(moment, ftDateTime), "2001-02-03 04:05:06.007");
    EXPECT_EQ(DateTimeTextFor(moment, ftDate), "2001-02-03");
    EXPECT_EQ(DateTimeTextFor(moment, ftTime), "04:05:06.007");
}

}  // namespace
}  // namespace tunox
