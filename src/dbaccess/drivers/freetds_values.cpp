/*
 * Turns bound values into Transact-SQL literal text, and maps DB-Library column type codes and
 * day/millisecond counts to field kinds and date-time numbers. TdsLiteral chooses a literal form
 * from the value's kind and, for a float, from the kind it is bound to. Both date-time functions
 * take days from 1900-01-01, but one builds a calendar time directly and the other goes through
 * Unix time.
 */
#include "dbaccess/drivers/freetds_values.h"

#include <sybdb.h>

#include "dbaccess/drivers/sql_text.h"
#include "dbaccess/drivers/value_text.h"
#include "util/date_time_number.h"
#include "util/text.h"

namespace tunox {

namespace {

// Prefixes N so the literal is Unicode text, and doubles each single quote: it's becomes N'it''s'.
std::string Quoted(std::string_view text) {
    std::string literal = "N'";
    for (char c : text) {
        if (c == '\'') literal += '\'';
        literal += c;
    }
    return literal + "'";
}

}  // namespace

std::string TdsLiteral(const BoundValue& bound) {
    const FieldValue& v = *bound.value;
    switch (v.kind) {
        case FieldValue::Null:
            return "NULL";
        case FieldValue::Integer:
            return std::to_string(v.integer);
        case FieldValue::Float: {
            // A date target drops the dashes from the date text, and a date-time target joins date
            // and time with T; both go inside plain quotes.
            if (bound.target == ftDate) return "'" + ReplaceAll(FormatDateText(v.number), "-", "") + "'";
            if (IsDateTimeKind(bound.target)) return "'" + ReplaceAll(FormatDateTimeText(v.number), " ", "T") + "'";
            // With an exponent the literal is a float, not a decimal.
            std::string text = ExactFloatText(v.number);
            // For example 0.1 becomes 0.1E0, while 1e+20 keeps its form.
            if (text.find_first_of("eEn") == std::string::npos) text += "E0";  // not inf or nan either
            return text;
        }
        case FieldValue::Text:
            return Quoted(v.text);
        case FieldValue::Bytes:
            return "0x" + HexDigits(v.text);
    }
    return "NULL";
}

TFieldType TdsColumnKind(int type, long length) {
    switch (type) {
        case SYBINT1:
        case SYBINT2:
        case SYBINT4:
            return ftInteger;
        case SYBINTN:
            // A length of 8 gives ftLargeint; 4 or less gives ftInteger.
            return length > 4 ? ftLargeint : ftInteger;
        case SYBINT8:
            return ftLargeint;
        case SYBBIT:
        case SYBBITN:
            return ftBoolean;
        case SYBFLT8:
        case SYBREAL:
        case SYBFLTN:
        case SYBNUMERIC:
        case SYBDECIMAL:
        case SYBMONEY:
        case SYBMONEY4:
        case SYBMONEYN:
            return ftFloat;
        case SYBDATETIME:
        case SYBDATETIME4:
        case SYBDATETIMN:
        case SYBMSDATETIME2:
        case SYBMSDATETIMEOFFSET:
        case SYBBIGDATETIME:
            return ftDateTime;
        case SYBMSDATE:
        case SYBDATE:
            return ftDate;
        case SYBMSTIME:
        case SYBTIME:
        case SYBBIGTIME:
            return ftTime;
        case SYBTEXT:
        case SYBNTEXT:
            return ftMemo;
        case SYBIMAGE:
            return ftBlob;
        case SYBBINARY:
        case SYBVARBINARY:
            // Length 8000 gives ftBytes; 8001, 0 or a negative length gives ftBlob.
            return length > 8000 || length <= 0 ? ftBlob : ftBytes;
        case kTdsUniqueIdentifier:
            return ftString;  // stored as its braced text
        case SYBCHAR:
        case SYBVARCHAR:
        case SYBNVARCHAR:
            // Same bounds as the binary types: up to 8000 is ftString, beyond that or non-positive
            // is ftMemo.
            return length > 8000 || length <= 0 ? ftMemo : ftString;
        default:
            return ftString;
    }
}

double TdsDateTimeNumber(std::int64_t days, std::int64_t milliseconds) {
    // Day 0 of the server is 1900-01-01, day 2 of the date-time number.
    const CalendarTime day = DecodeDateTime(static_cast<double>(days + 2));
    CalendarTime t{day.year, day.month, day.day};
    // For 3,723,004 milliseconds this yields 1 hour, 2 minutes, 3 seconds and 4 milliseconds.
    t.hour = static_cast<int>(milliseconds / 3'600'000);
    t.minute = static_cast<int>(milliseconds / 60'000 % 60);
    t.second = static_cast<int>(milliseconds / 1000 % 60);
    t.millisecond = static_cast<int>(milliseconds % 1000);
    return EncodeDateTime(t);
}

double TdsUtcDateTimeNumber(std::int64_t days, std::int64_t milliseconds) {
    constexpr std::int64_t kUnixEpochDay = 25567;  // 1970-01-01, counted from 1900-01-01
    const std::int64_t utc = (days - kUnixEpochDay) * 86'400'000 + milliseconds;
    // Whole seconds rounded down, so that the milliseconds stay positive before 1970.
    const std::int64_t seconds = utc >= 0 ? utc / 1000 : -((999 - utc) / 1000);
    // The remainder is the millisecond part scaled to nanoseconds: for utc of -1500 the seconds
    // are -2 and the remainder is 500 ms, that is 500,000,000 ns.
    return UnixTimeToDateTime(static_cast<std::time_t>(seconds), static_cast<long>(utc - seconds * 1000) * 1'000'000);
}

}  // namespace tunox
