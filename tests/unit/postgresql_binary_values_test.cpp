// Values that PostgreSQL sends in its binary format end as their text
// forms would.

#include "dbaccess/drivers/postgresql_binary_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "dbaccess/database_error.h"

namespace tunox {
namespace {

// Builds a byte string from ints, so cases can write bytes such as 0xff; each int is cut to a
// char.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes) text += static_cast<char>(b);
    return text;
}

// The server's own texts (SELECT date '...'::text and the like).
TEST(PostgresBinaryValues, DatesAndTimestampsPrintAsTheServerPrintsThem) {
    // Dates count days from 2000-01-01. There is no year 0, so day -730120, the day before
    // 0001-01-01, prints as "0001-12-31 BC". The int32 extremes stand for the infinities.
    const std::pair<std::int32_t, const char*> dates[] = {
        {0, "2000-01-01"},
        {-1, "1999-12-31"},
        {59, "2000-02-29"},
        {-730119, "0001-01-01"},
        {-730120, "0001-12-31 BC"},
        {-2451507, "4713-01-01 BC"},
        {2921939, "9999-12-31"},
        {2921940, "10000-01-01"},
        {std::numeric_limits<std::int32_t>::max(), "infinity"},
        {std::numeric_limits<std::int32_t>::min(), "-infinity"},
    };
    for (const auto& [days, text] : dates) EXPECT_EQ(PostgresDateText(days), text) << days;

    // Microseconds in a day: 86,400 seconds times 1,000,000.
    constexpr std::int64_t kDay = 86'400'000'000;
    // Timestamps count microseconds from 2000-01-01 00:00:00. The fraction loses its trailing
    // zeros, so 1,500,000 gives ":01.5", and a whole second shows no fraction. -1 is the last
    // microsecond of 1999-12-31.
    const std::pair<std::int64_t, const char*> stamps[] = {
        {0, "2000-01-01 00:00:00"},
        {-1, "1999-12-31 23:59:59.999999"},
        {1'500'000, "2000-01-01 00:00:01.5"},
        {10, "2000-01-01 00:00:00.00001"},
        {59 * kDay + 45'296'789'000, "2000-02-29 12:34:56.789"},
        {2921939 * kDay + kDay - 1, "9999-12-31 23:59:59.999999"},
        {-2451507 * kDay, "4713-01-01 00:00:00 BC"},
        {-730120 * kDay + 3'600'000'000 + 250'000, "0001-12-31 01:00:00.25 BC"},
        {std::numeric_limits<std::int64_t>::max(), "infinity"},
        {std::numeric_limits<std::int64_t>::min(), "-infinity"},
    };
    for (const auto& [microseconds, text] : stamps)
        EXPECT_EQ(PostgresTimestampText(microseconds), text) << microseconds;
}

TEST(PostgresBinaryValues, NumbersAreReadBigEndianAndExact) {
    struct Case {
        PgOid type;
        std::string bytes;
        FieldValue::Kind kind;
        std::int64_t integer;
        double number;
    };
    // Integers are read big-endian, so 0xff 0xfe as int2 is -2. Oid is unsigned, so four 0xff
    // bytes give 4294967295 rather than -1. Bool becomes Integer 0 or 1.
    const Case cases[] = {
        {pgtype::kBool, Bytes({1}), FieldValue::Integer, 1, 0},
        {pgtype::kBool, Bytes({0}), FieldValue::Integer, 0, 0},
        {pgtype::kInt2, Bytes({0xff, 0xfe}), FieldValue::Integer, -2, 0},
        {pgtype::kInt4, Bytes({0x80, 0, 0, 0}), FieldValue::Integer, INT32_MIN, 0},
        {pgtype::kOid, Bytes({0xff, 0xff, 0xff, 0xff}), FieldValue::Integer, 4294967295, 0},
        {pgtype::kInt8, Bytes({0x80, 0, 0, 0, 0, 0, 0, 0}), FieldValue::Integer, INT64_MIN, 0},
        {pgtype::kFloat8, Bytes({0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a}), FieldValue::Float, 0, 0.1},
        {pgtype::kFloat8, Bytes({0, 0, 0, 0, 0, 0, 0, 1}), FieldValue::Float, 0, 5e-324},
        {pgtype::kFloat4, Bytes({0x3d, 0xcc, 0xcc, 0xcd}), FieldValue::Float, 0, static_cast<double>(0.1f)},
    };
    for (const Case& c : cases) {
        FieldValue v;
        ReadPostgresBinary(c.type, c.bytes, v);
        EXPECT_EQ(v.kind, c.kind) << c.type;
        // Each kind fills a different member; doubles are compared for the exact value.
        if (c.kind == FieldValue::Integer) {
            EXPECT_EQ(v.integer, c.integer) << c.type;
        } else {
            EXPECT_EQ(v.number, c.number) << c.type;
        }
    }
    // Negative zero and NaN are checked apart, because equality cannot tell -0 from 0 and NaN
    // equals nothing.
    FieldValue v;
    ReadPostgresBinary(pgtype::kFloat8, Bytes({0x80, 0, 0, 0, 0, 0, 0, 0}), v);
    EXPECT_TRUE(v.number == 0 && std::signbit(v.number));
    ReadPostgresBinary(pgtype::kFloat8, Bytes({0x7f, 0xf8, 0, 0, 0, 0, 0, 0}), v);
    EXPECT_TRUE(std::isnan(v.number));
    // A length that does not fit the type is a failure, never a read past it.
    EXPECT_THROW(ReadPostgresBinary(pgtype::kInt8, Bytes({1, 2, 3, 4}), v), EDatabaseError);
}

TEST(PostgresBinaryValues, BytesTextsAndDatesKeepTheirKinds) {
    FieldValue v;
    // Bytea keeps its raw bytes, unescaped. The explicit length 4 keeps the leading zero byte in
    // the literal.
    ReadPostgresBinary(pgtype::kBytea, std::string("\x00\xff\\x", 4), v);
    EXPECT_EQ(v.kind, FieldValue::Bytes);
    EXPECT_EQ(v.text, std::string("\x00\xff\\x", 4));
    ReadPostgresBinary(pgtype::kBytea, "", v);
    EXPECT_EQ(v.kind, FieldValue::Bytes);
    EXPECT_EQ(v.text, "");
    // An empty varchar is an empty Text, not a null.
    ReadPostgresBinary(pgtype::kVarchar, "", v);
    EXPECT_EQ(v.kind, FieldValue::Text);
    EXPECT_EQ(v.text, "");
    // Outside the calendar: the server's text, as read from a text result.
    ReadPostgresBinary(pgtype::kDate, Bytes({0x7f, 0xff, 0xff, 0xff}), v);
    EXPECT_EQ(v.kind, FieldValue::Text);
    EXPECT_EQ(v.text, "infinity");
    // The same timestamp read from text gives the number that the binary read must match.
    FieldValue fromText;
    ReadPostgresText(pgtype::kTimestamp, "9999-12-31 23:59:59.999999", fromText);
    ReadPostgresBinary(pgtype::kTimestamp, Bytes({0x03, 0x80, 0xe7, 0x0b, 0x91, 0x3b, 0x7f, 0xff}), v);
    // Timestamps inside the calendar are kept as Float, unlike the "infinity" date above.
    EXPECT_EQ(v.kind, FieldValue::Float);
    EXPECT_EQ(v.number, fromText.number);
}

// Integer, float, bytea and text-like types go in binary. A timestamp does only when the second
// argument is true. Timestamptz, numeric, money, jsonb, time, char and the oid 2950 stay in text
// even then.
TEST(PostgresBinaryValues, OnlyTypesWithAnExactReaderTravelInBinary) {
    for (PgOid type :
         std::initializer_list<PgOid>{pgtype::kInt4, pgtype::kFloat8, pgtype::kBytea, pgtype::kText, pgtype::kJson})
        EXPECT_TRUE(ReadsInBinary(type, false)) << type;
    EXPECT_TRUE(ReadsInBinary(pgtype::kTimestamp, true));
    EXPECT_FALSE(ReadsInBinary(pgtype::kTimestamp, false));  // another DateStyle
    for (PgOid type : std::initializer_list<PgOid>{pgtype::kTimestamptz, pgtype::kNumeric, pgtype::kMoney,
                                                   pgtype::kJsonb, pgtype::kTime, pgtype::kChar, PgOid{2950}})
        EXPECT_FALSE(ReadsInBinary(type, true)) << type;
}

}  // namespace
}  // namespace tunox
