/*
 * Decodes values that PostgreSQL sends in its binary result format into field values.
 * ReadsInBinary picks the column types to ask for in binary; ReadPostgresBinary decodes them.
 * Integers and floats are read big-endian. Dates and timestamps are first turned into ISO-style
 * text with civil-calendar arithmetic in a fixed buffer, then read as that text would be. Every
 * other type is stored as its bytes.
 */
#include "dbaccess/drivers/postgresql_binary_values.h"

#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#include "dbaccess/database_error.h"

namespace tunox {

using namespace pgtype;

namespace {

// The binary format is big-endian.
template <typename Integer>
Integer BigEndian(std::string_view bytes) {
    using Unsigned = std::make_unsigned_t<Integer>;
    // The value builds up unsigned so no negative is shifted. The final cast restores the sign:
    // bytes FF FE as int16 give 0xFFFE, that is -2.
    Unsigned value = 0;
    for (std::size_t i = 0; i < sizeof(Integer) && i < bytes.size(); ++i)
        value = static_cast<Unsigned>(value << 8 | static_cast<unsigned char>(bytes[i]));
    return static_cast<Integer>(value);
}

// A fixed-size value of the wrong size would read memory that is not its
// own; the server never sends one, but a length is outside input.
void CheckSize(std::string_view bytes, std::size_t size) {
    // Every fixed-size case calls this before BigEndian, which would otherwise quietly read a
    // short value.
    if (bytes.size() != size) throw EDatabaseError("The server sent a binary value of unexpected size");
}

// A text of at most 40 characters, built without allocating: a table of
// timestamps passes through here row by row.
class ShortText {
public:
    // There is no bound check: every text built here must fit in the 40 characters.
    void Append(char c) { text_[size_++] = c; }
    void Append(std::string_view part) {
        std::memcpy(text_ + size_, part.data(), part.size());
        size_ += part.size();
    }
    // `number` (not negative) in at least `width` digits, zeros in front.
    void AppendPadded(std::int64_t number, int width) {
        char digits[20];
        int count = 0;
        // do-while, so 0 still writes one digit: AppendPadded(0, 2) gives "00".
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        for (int i = count; i < width; ++i) Append('0');
        while (count > 0) Append(digits[--count]);
    }
    void Shorten(std::size_t size) { size_ = size; }
    std::size_t Size() const { return size_; }
    std::string_view View() const { return {text_, size_}; }

private:
    char text_[40];
    std::size_t size_ = 0;
};

struct CivilDate {
    std::int64_t year;
    int month, day;
};
// Turns a day count from 2000-01-01 into year, month and day. Day 0 traces to z 730425, era 4,
// dayOfEra 146037, yearOfEra 399, dayOfYear 306, shiftedMonth 10, which gives 2000-01-01.
CivilDate DateOfDay(std::int64_t days) {
    // Eras of 400 years from 0000-03-01, so that a leap day ends a year.
    const std::int64_t z = days + 730425;  // 2000-01-01 less 0000-03-01
    // Floors the division for negative z, where C++ would truncate toward zero.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February end a March-based year, so they belong to the next calendar year.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// "YYYY-MM-DD", the year of a BC date counted back from 1 BC.
void AppendDate(ShortText& text, const CivilDate& date) {
    // Year 0 is 1 BC and year -1 is 2 BC, hence 1 - year.
    text.AppendPadded(date.year > 0 ? date.year : 1 - date.year, 4);
    text.Append('-');
    text.AppendPadded(date.month, 2);
    text.Append('-');
    text.AppendPadded(date.day, 2);
}

ShortText DateText(std::int32_t days) {
    ShortText text;
    // The two extreme counts become the words "infinity" and "-infinity" rather than a date.
    if (days == std::numeric_limits<std::int32_t>::max()) {
        text.Append("infinity");
    } else if (days == std::numeric_limits<std::int32_t>::min()) {
        text.Append("-infinity");
    } else {
        const CivilDate date = DateOfDay(days);
        AppendDate(text, date);
        if (date.year <= 0) text.Append(" BC");
    }
    return text;
}

ShortText TimestampText(std::int64_t microseconds) {
    ShortText text;
    if (microseconds == std::numeric_limits<std::int64_t>::max()) {
        text.Append("infinity");
        return text;
    }
    if (microseconds == std::numeric_limits<std::int64_t>::min()) {
        text.Append("-infinity");
        return text;
    }
    constexpr std::int64_t kPerDay = 86'400'000'000;
    // Division truncates toward zero, so a negative remainder is moved into the day before. -1 µs
    // gives day -1 with time 86399999999, which is 1999-12-31 23:59:59.999999.
    std::int64_t days = microseconds / kPerDay;
    std::int64_t time = microseconds % kPerDay;
    if (time < 0) {
        time += kPerDay;
        --days;
    }
    const CivilDate date = DateOfDay(days);
    AppendDate(text, date);
    text.Append(' ');
    const std::int64_t seconds = time / 1'000'000;
    text.AppendPadded(seconds / 3600, 2);
    text.Append(':');
    text.AppendPadded(seconds / 60 % 60, 2);
    text.Append(':');
    text.AppendPadded(seconds % 60, 2);
    // The fraction without its trailing zeros, none at all for whole seconds.
    if (const std::int64_t fraction = time % 1'000'000; fraction != 0) {
        text.Append('.');
        text.AppendPadded(fraction, 6);
        std::size_t size = text.Size();
        while (text.View()[size - 1] == '0') --size;
        text.Shorten(size);
    }
    // " BC" comes after the time, as in the date form.
    if (date.year <= 0) text.Append(" BC");
    return text;
}

}  // namespace

std::string PostgresDateText(std::int32_t days) { return std::string(DateText(days).View()); }

std::string PostgresTimestampText(std::int64_t microseconds) { return std::string(TimestampText(microseconds).View()); }

// The date and timestamp texts built here are ISO-style, so these two types are asked for in
// binary only when `isoDates` is set. Types not listed are read as text.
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
        case kBytea:
            return true;
        case kDate:
        case kTimestamp:
            return isoDates;
        default:
            return false;
    }
}

void ReadPostgresBinary(PgOid type, std::string_view bytes, FieldValue& value) {
    switch (type) {
        case kBool:
            CheckSize(bytes, 1);
            // Any byte other than zero reads as true.
            return value.SetInteger(bytes[0] != 0 ? 1 : 0);
        case kInt2:
            CheckSize(bytes, 2);
            return value.SetInteger(BigEndian<std::int16_t>(bytes));
        case kInt4:
            CheckSize(bytes, 4);
            return value.SetInteger(BigEndian<std::int32_t>(bytes));
        case kOid:
            CheckSize(bytes, 4);
            // Read as unsigned, so an oid above 2^31 stays positive.
            return value.SetInteger(BigEndian<std::uint32_t>(bytes));
        case kInt8:
            CheckSize(bytes, 8);
            return value.SetInteger(BigEndian<std::int64_t>(bytes));
        case kFloat4:
            CheckSize(bytes, 4);
            // The bits are reinterpreted as an IEEE float only after the byte order is turned
            // around.
            return value.SetFloat(std::bit_cast<float>(BigEndian<std::uint32_t>(bytes)));
        case kFloat8:
            CheckSize(bytes, 8);
            return value.SetFloat(std::bit_cast<double>(BigEndian<std::uint64_t>(bytes)));
        case kBytea:
            return value.SetBytes(bytes);
        // Dates go through their text, so that they end as the text would.
        case kDate:
            CheckSize(bytes, 4);
            return ReadPostgresText(type, DateText(BigEndian<std::int32_t>(bytes)).View(), value);
        case kTimestamp:
            CheckSize(bytes, 8);
            return ReadPostgresText(type, TimestampText(BigEndian<std::int64_t>(bytes)).View(), value);
        default:
            return value.SetText(bytes);  // the text types, sent as their text
    }
}

}  // namespace tunox
