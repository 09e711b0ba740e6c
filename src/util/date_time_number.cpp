#include "util/date_time_number.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tunox {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const std::int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

// 9999-12-31 23:59:59.999, the last moment that the date texts can hold.
const double kLastMoment = static_cast<double>(DaysFromCivil(9999, 12, 31) - kEpochOffset) +
                           static_cast<double>(kMsPerDay - 1) / static_cast<double>(kMsPerDay);

}  // namespace

// Before the epoch day the number keeps a positive time fraction: -1.25 is
// 29 December 1899, 06:00.
double EncodeDateTime(const CalendarTime& t) {
    // A time rounded up to 24:00 (23:59:59.9995 to the millisecond) is
    // midnight of the next day, which for a day before the epoch is a
    // number nearer to zero: carried here, before the sign decides.
    std::int64_t ms = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    const std::int64_t day = DaysFromCivil(t.year, t.month, t.day) - kEpochOffset + ms / kMsPerDay;
    ms %= kMsPerDay;
    const auto days = static_cast<double>(day);
    const double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    const double value = days >= 0 ? days + fraction : days - fraction;
    // A time rounded up to the millisecond (23:59:59.999999 of the last
    // day of year 9999) must not carry into year 10000.
    return value > kLastMoment ? kLastMoment : value;
}

CalendarTime DecodeDateTime(double value) {
    if (!std::isfinite(value)) value = 0;
    double days = std::trunc(value);
    double fraction = std::fabs(value - days);
    std::int64_t ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        // The next calendar day, also before the epoch (-1.9999999 is
        // midnight of day 0, not of day -2).
        ms -= kMsPerDay;
        days += 1;
    }
    CalendarTime t;
    CivilFromDays(static_cast<std::int64_t>(days) + kEpochOffset, t.year, t.month, t.day);
    t.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

double UnixTimeToDateTime(std::time_t seconds, long nanoseconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    CalendarTime t{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(nanoseconds / 1'000'000)};
    return EncodeDateTime(t);
}

double NowAsDateTime() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return UnixTimeToDateTime(now.tv_sec, now.tv_nsec);
}

namespace {

// Writes `value` as exactly `width` decimal digits.
char* PutDigits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// "yyyy-mm-dd" at `out`. A table copy writes one per date value, so dates
// are written digit by digit rather than through printf.
char* PutDate(char* out, const CalendarTime& t) {
    out = PutDigits(out, t.year, 4);
    *out++ = '-';
    out = PutDigits(out, t.month, 2);
    *out++ = '-';
    return PutDigits(out, t.day, 2);
}

// Every part fits its digits; anything else takes the printf path.
bool FitsDigits(const CalendarTime& t) {
    return t.year >= 0 && t.year <= 9999 && t.month >= 0 && t.month <= 99 && t.day >= 0 && t.day <= 99 && t.hour >= 0 &&
           t.hour <= 99 && t.minute >= 0 && t.minute <= 99 && t.second >= 0 && t.second <= 99 && t.millisecond >= 0 &&
           t.millisecond <= 999;
}

}  // namespace

std::string FormatDateTimeText(double value) {
    const CalendarTime t = DecodeDateTime(value);
    char text[40];
    if (!FitsDigits(t)) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second, t.millisecond);
        return text;
    }
    char* out = PutDate(text, t);
    *out++ = ' ';
    out = PutDigits(out, t.hour, 2);
    *out++ = ':';
    out = PutDigits(out, t.minute, 2);
    *out++ = ':';
    out = PutDigits(out, t.second, 2);
    *out++ = '.';
    out = PutDigits(out, t.millisecond, 3);
    return std::string(text, out);
}

std::string FormatDateText(double value) {
    const CalendarTime t = DecodeDateTime(value);
    char text[24];
    if (!FitsDigits(t)) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
        return text;
    }
    return std::string(text, PutDate(text, t));
}

namespace {
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t digits, int& out) {
    if (pos + digits > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += digits;
    out = value;
    return true;
}
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}
bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}
}  // namespace

bool ParseDateTimeText(std::string_view text, double& value) {
    CalendarTime t;
    std::size_t pos = 0;
    if (!ReadNumber(text, pos, 4, t.year) || !Expect(text, pos, '-') || !ReadNumber(text, pos, 2, t.month) ||
        !Expect(text, pos, '-') || !ReadNumber(text, pos, 2, t.day))
        return false;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return false;
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return false;
        ++pos;
        if (!ReadNumber(text, pos, 2, t.hour) || !Expect(text, pos, ':') || !ReadNumber(text, pos, 2, t.minute) ||
            t.hour > 23 || t.minute > 59)
            return false;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadNumber(text, pos, 2, t.second) || t.second > 59) return false;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                // Fractions of a second round to the millisecond.
                double fraction = 0, scale = 0.1;
                std::size_t start = pos;
                for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
                    fraction += (text[pos] - '0') * scale;
                if (pos == start) return false;
                t.millisecond = static_cast<int>(std::lround(fraction * 1000));
            }
        }
        if (pos != text.size()) return false;
    }
    value = EncodeDateTime(t);  // a fraction that rounds up to 1000 ms carries into the second
    return true;
}

}  // namespace tunox
