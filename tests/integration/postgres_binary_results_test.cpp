// Rows that PostgreSQL sends in binary end as their text forms would: the
// driver's reading of each type against the server's own text of the value.

#include <gtest/gtest.h>

#include <string>

#include "dbaccess/connection.h"
#include "dbaccess/drivers/postgresql_values.h"
#include "dbaccess/field_value_access.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_engines.h"

namespace tunox {
namespace {

// Each row: a value of `type` (read in binary, since the result holds only
// types with a binary reader) and the server's text of it.
void ExpectEveryValueAsItsText(const std::string& sql, PgOid type) {
    TZConnection connection;
    test::ConnectTo(connection, test::ServerEngines()[0]);
    TZQuery query(&connection);
    test::OpenSql(query, sql);
    int rows = 0;
    for (; !query.Eof(); query.Next(), ++rows) {
        const FieldValue& value = FieldValueAccess::Value(query.Fields(0));
        const std::string text = query.Fields(1).AsString();
        FieldValue expected;
        ReadPostgresText(type, text, expected);
        ASSERT_EQ(value.kind, expected.kind) << text;
        if (expected.kind == FieldValue::Float) {
            ASSERT_EQ(test::Bits(value.number), test::Bits(expected.number)) << text;
        } else {
            ASSERT_EQ(value.text, expected.text) << text;
        }
    }
    EXPECT_GT(rows, 1000);
}

// From 4713 BC to beyond 9999 (kept as text), with odd microseconds.
TEST(PostgresBinaryResults, TimestampsAcrossTheirRangeEndAsTheirText) {
    ExpectEveryValueAsItsText(
        "SELECT t, t::text FROM (SELECT timestamp '4713-01-01 00:00:00 BC' + g * interval '13 days 17:23:45.123457' "
        "AS t FROM generate_series(0, 350000, 3) g UNION ALL VALUES (timestamp 'infinity'), ('-infinity'), "
        "('9999-12-31 23:59:59.999999'), ('9999-12-31 23:59:59.9995'), ('2024-02-29 23:59:59.9994'), "
        "('0001-01-01 00:00:00'), ('0001-12-31 23:59:59.5 BC')) v",
        pgtype::kTimestamp);
}

TEST(PostgresBinaryResults, DatesAcrossTheirRangeEndAsTheirText) {
    ExpectEveryValueAsItsText(
        "SELECT d, d::text FROM (SELECT date '4713-01-01 BC' + g * 11 AS d FROM generate_series(0, 400000, 3) g "
        "UNION ALL VALUES (date 'infinity'), (date '-infinity'), (date '0001-12-31 BC'), (date '0001-01-01')) v",
        pgtype::kDate);
}

TEST(PostgresBinaryResults, DoublesAndRealsKeepEveryBit) {
    ExpectEveryValueAsItsText(
        "SELECT x, x::text FROM (SELECT (g / 7.0e0) * 10.0e0 ^ (g % 600 - 300) AS x FROM generate_series(1, 20000) g "
        "UNION ALL VALUES (5e-324::float8), ('-0'), ('Infinity'), ('-Infinity'), (1.7976931348623157e308)) v",
        pgtype::kFloat8);
    ExpectEveryValueAsItsText(
        "SELECT x, x::text FROM (SELECT ((g / 7.0e0) * 10.0e0 ^ (g % 70 - 35))::real AS x "
        "FROM generate_series(1, 20000) g) v",
        pgtype::kFloat4);
}

// A result with a type that has no binary reader arrives as text, all of it.
TEST(PostgresBinaryResults, AResultWithATextOnlyTypeStaysExact) {
    TZConnection connection;
    test::ConnectTo(connection, test::ServerEngines()[0]);
    TZQuery query(&connection);
    test::OpenSql(query, "SELECT '\\x00ff5c'::bytea, 1.25::numeric, timestamp '2024-02-29 23:59:58.5', 7::int8");
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.Fields(0).AsBytes(), std::string("\x00\xff\x5c", 3));
    EXPECT_EQ(query.Fields(1).AsFloat(), 1.25);
    EXPECT_EQ(query.Fields(2).AsString(), "2024-02-29 23:59:58.500");
    EXPECT_EQ(query.Fields(3).AsLargeInt(), 7);
}

}  // namespace
}  // namespace tunox
