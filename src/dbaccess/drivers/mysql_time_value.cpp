/*
 * Stores a MYSQL_TIME from the binary protocol into a field value. A TIME becomes a signed
 * fraction of a day. A real date-time becomes a date-time number rounded to the millisecond. The
 * all-zero date becomes NULL. A date with a zero month or day keeps the text that ServerText
 * rebuilds from the parts and the column's scale.
 */
#include "dbaccess/drivers/mysql_time_value.h"

#include <mysql.h>

#include <cstdio>

#include "util/date_time_number.h"

namespace tunox {

namespace {

// The fraction counts too, so a zero date with any time part is not the zero date; it has month 0
// and ends as text.
bool IsZeroDate(const MYSQL_TIME& t) {
    return t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0 &&
           t.second_part == 0;
}

// "YYYY-MM-DD", with " HH:MM:SS" and the column's fraction digits for a date-time.
std::string ServerText(const MYSQL_TIME& t, const MysqlTimeColumn& column) {
    // The % caps hold each part to its width, so the longest text is 26 characters ("YYYY-MM-DD
    // HH:MM:SS.ffffff").
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.year % 10000, t.month % 100, t.day % 100);
    if (!column.dateOnly) {
        length += std::snprintf(text + length, sizeof text - length, " %02u:%02u:%02u", t.hour % 100, t.minute % 100,
                                t.second % 100);
        // Columns of a fixed scale show exactly their digits; an expression
        // without one shows a fraction only when there is one.
        const unsigned int digits = column.decimals <= 6 ? column.decimals : t.second_part != 0 ? 6 : 0;
        // With a scale of 3, a second_part of 123456 shows as ".123". A scale above 6 with
        // second_part 0 shows no fraction.
        if (digits > 0) {
            char fraction[8];
            // Padded to six digits first, so the precision in the next call cuts from the left:
            // 5000 µs at 3 digits gives ".005".
            std::snprintf(fraction, sizeof fraction, "%06lu", static_cast<unsigned long>(t.second_part % 1000000));
            length += std::snprintf(text + length, sizeof text - length, ".%.*s", static_cast<int>(digits), fraction);
        }
    }
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

void ReadMysqlTime(const MYSQL_TIME& t, const MysqlTimeColumn& column, FieldValue& value) {
    // Microseconds rounded to the nearest millisecond: 1500 gives 2, 999600 gives 1000.
    const int ms = static_cast<int>((t.second_part + 500) / 1000);
    if (column.timeOnly) {
        // A TIME may pass 24 hours: 25:30:00 is 91800 seconds, 1.0625 days.
        const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + ms / 1000.0;
        return value.SetFloat((t.neg ? -seconds : seconds) / 86400.0);
    }
    // Checked before the zero-month test, which the zero date would also pass.
    if (IsZeroDate(t)) return value.SetNull();
    if (t.month == 0 || t.day == 0) return value.SetText(ServerText(t, column));
    value.SetFloat(
        EncodeDateTime({static_cast<int>(t.year), static_cast<int>(t.month), static_cast<int>(t.day),
                        static_cast<int>(t.hour), static_cast<int>(t.minute), static_cast<int>(t.second), ms}));
}

}  // namespace tunox
