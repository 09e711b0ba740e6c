#include "dbaccess/drivers/postgresql_binary_values.h"

#include <bit>
#include <cstring>
#include <limits>

#include "dbaccess/database_error.h"

namespace tunox {

using namespace pgtype;

namespace {

// The binary format is big-endian.
template <typename Integer>
Integer BigEndian(std::string_view bytes) {
    using Unsigned = std::make_unsigned_t<Integer>;
    Unsigned value = 0;
    for (std::size_t i = 0; i < sizeof(Integer) && i < bytes.size(); ++i)
        value = static_cast<Unsigned>(value << 8 | static_cast<unsigned char>(bytes[i]));
    return static_cast<Integer>(value);
}

// A fixed-size value of the wrong size would read memory that is not its
// own; the server never sends one, but a length is outside input.
void CheckSize(std::string_view bytes, std::size_t size) {
    if (bytes.size() != size) throw EDatabaseError("The server sent a binary value of unexpected size");
}

void AppendPadded(std::string& text, std::int64_t number, int width) {
    const std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width) text.append(static_cast<std::size_t>(width) - digits.size(), '0');
    text += digits;
}

// The proleptic Gregorian calendar date of a day counted from 2000-01-01;
// year 0 is 1 BC, as the server counts internally.
struct CivilDate {
    std::int64_t year;
    int month, day;
};
CivilDate DateOfDay(std::int64_t days) {
    // Eras of 400 years from 0000-03-01, so that a leap day ends a year.
    const std::int64_t z = days + 730425;  // 2000-01-01 less 0000-03-01
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// "YYYY-MM-DD", the year of a BC date counted back from 1 BC.
void AppendDate(std::string& text, const CivilDate& date) {
    AppendPadded(text, date.year > 0 ? date.year : 1 - date.year, 4);
    text += '-';
    AppendPadded(text, date.month, 2);
    text += '-';
    AppendPadded(text, date.day, 2);
}

}  // namespace

std::string PostgresDateText(std::int32_t days) {
    if (days == std::numeric_limits<std::int32_t>::max()) return "infinity";
    if (days == std::numeric_limits<std::int32_t>::min()) return "-infinity";
    const CivilDate date = DateOfDay(days);
    std::string text;
    AppendDate(text, date);
    if (date.year <= 0) text += " BC";
    return text;
}

std::string PostgresTimestampText(std::int64_t microseconds) {
    if (microseconds == std::numeric_limits<std::int64_t>::max()) return "infinity";
    if (microseconds == std::numeric_limits<std::int64_t>::min()) return "-infinity";
    constexpr std::int64_t kPerDay = 86'400'000'000;
    std::int64_t days = microseconds / kPerDay;
    std::int64_t time = microseconds % kPerDay;
    if (time < 0) {
        time += kPerDay;
        --days;
    }
    const CivilDate date = DateOfDay(days);
    std::string text;
    AppendDate(text, date);
    text += ' ';
    const std::int64_t seconds = time / 1'000'000;
    AppendPadded(text, seconds / 3600, 2);
    text += ':';
    AppendPadded(text, seconds / 60 % 60, 2);
    text += ':';
    AppendPadded(text, seconds % 60, 2);
    // The fraction without its trailing zeros, none at all for whole seconds.
    if (const std::int64_t fraction = time % 1'000'000; fraction != 0) {
        text += '.';
        std::string digits;
        AppendPadded(digits, fraction, 6);
        text.append(digits, 0, digits.find_last_not_of('0') + 1);
    }
    if (date.year <= 0) text += " BC";
    return text;
}

bool ReadsInBinary(PgOid type, bool isoDates) {
    switch (type) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
        case kFloat4:
        case kFloat8:
        case kText:
        case kVarchar:
        case kBpchar:
        case kName:
        case kJson:
        case kBytea: return true;
        case kDate:
        case kTimestamp: return isoDates;
        default: return false;
    }
}

void ReadPostgresBinary(PgOid type, std::string_view bytes, FieldValue& value) {
    switch (type) {
        case kBool: CheckSize(bytes, 1); return value.SetInteger(bytes[0] != 0 ? 1 : 0);
        case kInt2: CheckSize(bytes, 2); return value.SetInteger(BigEndian<std::int16_t>(bytes));
        case kInt4: CheckSize(bytes, 4); return value.SetInteger(BigEndian<std::int32_t>(bytes));
        case kOid: CheckSize(bytes, 4); return value.SetInteger(BigEndian<std::uint32_t>(bytes));
        case kInt8: CheckSize(bytes, 8); return value.SetInteger(BigEndian<std::int64_t>(bytes));
        case kFloat4: CheckSize(bytes, 4); return value.SetFloat(std::bit_cast<float>(BigEndian<std::uint32_t>(bytes)));
        case kFloat8: CheckSize(bytes, 8); return value.SetFloat(std::bit_cast<double>(BigEndian<std::uint64_t>(bytes)));
        case kBytea: return value.SetBytes(bytes);
        // Dates go through their text, so that they end as the text would.
        case kDate: CheckSize(bytes, 4); return ReadPostgresText(type, PostgresDateText(BigEndian<std::int32_t>(bytes)), value);
        case kTimestamp:
            CheckSize(bytes, 8);
            return ReadPostgresText(type, PostgresTimestampText(BigEndian<std::int64_t>(bytes)), value);
        default: return value.SetText(bytes);  // the text types, sent as their text
    }
}

}  // namespace tunox
