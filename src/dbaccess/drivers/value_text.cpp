/*
 * Formats numbers as text. A double goes through std::to_chars, whose shortest form reads back
 * exactly. A date-time number is formatted by its column kind, with dates and full date-times
 * handed to the date-time helpers.
 */
#include "dbaccess/drivers/value_text.h"

#include <charconv>
#include <cstdio>

#include "util/date_time_number.h"

namespace tunox {

std::string ExactFloatText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string DateTimeTextFor(double value, TFieldType column) {
    if (column == ftDate) return FormatDateText(value);
    if (column == ftTime) {
        // Time only: the day part of the number is dropped, so 0.5 and 1.5 both give
        // "12:00:00.000".
        const CalendarTime t = DecodeDateTime(value);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
        return buffer;
    }
    return FormatDateTimeText(value);
}

}  // namespace tunox
