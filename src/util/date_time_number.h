#pragma once
// The date-time number: days since 30 December 1899 as a double, the
// fraction being the time of day, in local time. Converting to and from
// calendar time rounds to the millisecond; the numbers end with the last
// millisecond of year 9999, which a later time of that day rounds to.

#include <ctime>
#include <string>
#include <string_view>

namespace tunox {

struct CalendarTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

double EncodeDateTime(const CalendarTime& time);
CalendarTime DecodeDateTime(double value);

// The current local date and time.
double NowAsDateTime();
// A moment of the system clock (seconds and nanoseconds since the epoch) as local date-time.
double UnixTimeToDateTime(std::time_t seconds, long nanoseconds = 0);

// "YYYY-MM-DD HH:NN:SS.ZZZ" and "YYYY-MM-DD".
std::string FormatDateTimeText(double value);
std::string FormatDateText(double value);
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:NN[:SS[.fraction]]" (also with "T");
// false when the text is no such date, also for a day that its month
// lacks (February 30) or a time past 23:59:59 (PostgreSQL's 24:00:00), so
// that no text turns into another day than it names.
bool ParseDateTimeText(std::string_view text, double& value);

}  // namespace tunox
