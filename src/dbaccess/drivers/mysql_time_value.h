#pragma once
// Date and time values of MySQL/MariaDB as the binary protocol sends them
// (MYSQL_TIME), stored into a field value.

#include "dbaccess/field.h"

struct st_mysql_time;  // MYSQL_TIME of the client library's header

namespace tunox {

// What a result column of a date or time type is.
struct MysqlTimeColumn {
    bool timeOnly = false;      // TIME: a span of hours, possibly negative
    bool dateOnly = false;      // DATE
    unsigned int decimals = 0;  // digits of the second's fraction
};

// A date-time number, rounded to the millisecond. The zero date
// ("0000-00-00", time zero too) names no moment and reads as NULL. A date
// with a zero month or day ("2020-05-00", "2020-00-00 10:00:00"), which the
// server accepts in its default SQL mode, names no real day either: it is
// kept as the text that the server writes for it, never turned into a
// neighbouring day.
void ReadMysqlTime(const st_mysql_time& time, const MysqlTimeColumn& column, FieldValue& value);

}  // namespace tunox
