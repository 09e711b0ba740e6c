#include "util/date_time_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tunox {
namespace {

TEST(DateTimeNumberTest, EncodesDaysSinceTheEpochDay) {
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 12, 0, 0, 0}), 2.5);
    EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 0, 0, 0, 0}), 36526.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

// A time rounded up to 24:00 is midnight of the next day; before the
// epoch day that is the number nearer to zero.
TEST(DateTimeNumberTest, RoundingUpToMidnightGoesToTheNextDayOnBothSidesOfTheEpoch) {
    const struct {
        CalendarTime roundedUp;
        const char* text;
    } cases[] = {
        {{1899, 12, 29, 23, 59, 59, 1000}, "1899-12-30 00:00:00.000"},
        {{1899, 12, 28, 23, 59, 59, 1000}, "1899-12-29 00:00:00.000"},
        {{1899, 12, 30, 23, 59, 59, 1000}, "1899-12-31 00:00:00.000"},
        {{1800, 2, 28, 24, 0, 0, 0}, "1800-03-01 00:00:00.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTimeText(EncodeDateTime(c.roundedUp)), c.text) << c.text;
    // A number whose time rounds up to 24:00 when read.
    EXPECT_EQ(FormatDateTimeText(-1.9999999999), "1899-12-30 00:00:00.000");
    EXPECT_EQ(FormatDateTimeText(-2.9999999999), "1899-12-29 00:00:00.000");
    EXPECT_EQ(FormatDateTimeText(1.9999999999), "1900-01-01 00:00:00.000");
}

TEST(DateTimeNumberTest, TextRoundTripsToTheMillisecond) {
    for (const char* text :
         {"2024-02-29 23:59:59.999", "1999-12-31 00:00:00.001", "1850-06-15 12:30:45.500", "2100-01-01 00:00:00.000"}) {
        double value = 0;
        ASSERT_TRUE(ParseDateTimeText(text, value)) << text;
        EXPECT_EQ(FormatDateTimeText(value), text);
    }
    double value = 0;
    ASSERT_TRUE(ParseDateTimeText("2024-05-06", value));
    EXPECT_EQ(FormatDateText(value), "2024-05-06");
    ASSERT_TRUE(ParseDateTimeText("2024-05-06 07:08:09.9996", value));
    EXPECT_EQ(FormatDateTimeText(value), "2024-05-06 07:08:10.000");
    for (const char* bad : {"", "2024-5-6", "2024-05-06x", "2024-13-01", "abc", "2024-05-06 7:08"})
        EXPECT_FALSE(ParseDateTimeText(bad, value)) << bad;
}

// Rounding to the millisecond never leaves the range of dates: the last
// microseconds of year 9999 stay in it, whichever way they arrive.
TEST(DateTimeNumberTest, TheLastMomentOfYear9999IsTheTopOfTheRange) {
    const CalendarTime roundedUp[] = {
        {9999, 12, 31, 23, 59, 59, 1000},  // .999999 rounded by a driver
        {9999, 12, 31, 24, 0, 0, 0},       // a day count and 86 400 000 ms
        {9999, 12, 31, 23, 59, 59, 999},
    };
    for (const CalendarTime& time : roundedUp) {
        EXPECT_EQ(FormatDateTimeText(EncodeDateTime(time)), "9999-12-31 23:59:59.999");
        EXPECT_EQ(FormatDateText(EncodeDateTime(time)), "9999-12-31");
    }
    double value = 0;
    ASSERT_TRUE(ParseDateTimeText("9999-12-31 23:59:59.999999", value));
    EXPECT_EQ(FormatDateTimeText(value), "9999-12-31 23:59:59.999");
    // Below the top a carry into the next day is an ordinary rounding.
    ASSERT_TRUE(ParseDateTimeText("9999-12-30 23:59:59.9999", value));
    EXPECT_EQ(FormatDateTimeText(value), "9999-12-31 00:00:00.000");
}

// A text that names no real moment is no date: it must not become the
// moment its numbers would add up to.
TEST(DateTimeNumberTest, TextsOfNoRealMomentAreNoDates) {
    double value = 0;
    for (const char* text :
         {"2023-02-29", "2024-02-30", "2024-04-31", "2024-05-00", "2024-00-10", "2024-05-06 24:00:00",
          "2024-05-06 23:60", "2024-05-06 23:59:60", "infinity", "4713-01-01 BC", "10000-01-01 00:00:00"})
        EXPECT_FALSE(ParseDateTimeText(text, value)) << text;
    for (const char* text : {"2024-02-29", "2000-02-29", "2023-12-31 23:59:59", "0001-01-01 00:00"})
        EXPECT_TRUE(ParseDateTimeText(text, value)) << text;
}

TEST(DateTimeNumberTest, UnixTimeIsTakenAsLocalTime) {
    const char* saved = std::getenv("TZ");
    const std::string savedValue = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatDateTimeText(UnixTimeToDateTime(0, 250'000'000)), "1970-01-01 00:00:00.250");
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ(FormatDateTimeText(UnixTimeToDateTime(0)), "1970-01-01 01:00:00.000");
    if (saved)
        setenv("TZ", savedValue.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace tunox

namespace tunox {
namespace {

// The texts are written digit by digit; they must match the printf form
// for every date, from year 1 to 9999 and at every time of day.
TEST(DateTimeText, DigitByDigitMatchesThePrintfForm) {
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    const double first = EncodeDateTime({1, 1, 1, 0, 0, 0, 0});
    const double last = EncodeDateTime({9999, 12, 31, 23, 59, 59, 999});
    for (int i = 0; i < 20000; ++i) {
        const double value = first + (last - first) * static_cast<double>(next() % 1000000007) / 1000000007.0;
        const CalendarTime t = DecodeDateTime(value);
        char expected[40];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, t.millisecond);
        ASSERT_EQ(FormatDateTimeText(value), expected) << value;
        ASSERT_EQ(FormatDateText(value), std::string(expected, 10)) << value;
    }
}

}  // namespace
}  // namespace tunox
