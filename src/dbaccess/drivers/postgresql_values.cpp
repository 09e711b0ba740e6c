#include "dbaccess/drivers/postgresql_values.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "util/date_time_number.h"

namespace tunox {

namespace {

using namespace pgtype;

constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// HexDigit of every byte, looked up: photos arrive as megabytes of hex text.
struct HexTable {
    signed char digit[256];
    constexpr HexTable() : digit() {
        for (int c = 0; c < 256; ++c) digit[c] = static_cast<signed char>(HexDigit(static_cast<char>(c)));
    }
};
constexpr HexTable kHex;

void ReadBytea(std::string_view text, FieldValue& value) {
    value.kind = FieldValue::Bytes;
    std::string& out = value.text;
    out.clear();
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        out.resize((text.size() - 2) / 2);
        char* write = out.data();
        const auto* read = reinterpret_cast<const unsigned char*>(text.data()) + 2;
        for (std::size_t n = out.size(); n > 0; --n, read += 2)
            *write++ = static_cast<char>(kHex.digit[read[0]] << 4 | kHex.digit[read[1]]);
        return;
    }
    // The older escape form: \\ and \nnn octal.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size()) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
}

void ReadFloat(PgOid type, std::string_view text, FieldValue& value) {
    if (text == "NaN") return value.SetFloat(std::numeric_limits<double>::quiet_NaN());
    if (text == "Infinity") return value.SetFloat(std::numeric_limits<double>::infinity());
    if (text == "-Infinity") return value.SetFloat(-std::numeric_limits<double>::infinity());
    const char* end = text.data() + text.size();
    if (type == kFloat4) {
        // A real's shortest text reads back exactly only as a float.
        float single = 0;
        const auto parsed = std::from_chars(text.data(), end, single);
        if (parsed.ec == std::errc() && parsed.ptr == end) return value.SetFloat(single);
    }
    double number = 0;
    const auto parsed = std::from_chars(text.data(), end, number);
    if (parsed.ec == std::errc() && parsed.ptr == end)
        value.SetFloat(number);
    else
        value.SetText(text);  // money with its currency sign, and the like
}

// A time zone offset ("+01", "-05:30") at the end of a timestamptz or timetz.
std::string_view WithoutZone(std::string_view text) {
    const std::size_t sign = text.find_last_of("+-");
    if (sign == std::string_view::npos || sign < 8) return text;
    if (text.find(':') == std::string_view::npos || sign < text.find(':')) return text;
    return text.substr(0, sign);
}

// The offset in seconds east of UTC of a zone suffix ("+01", "-05:30",
// "+00:53:28"); false when it is none.
bool ZoneOffsetSeconds(std::string_view zone, long& seconds) {
    if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-')) return false;
    long parts[3] = {0, 0, 0};
    std::size_t part = 0;
    for (std::size_t i = 1; i < zone.size(); ++i) {
        if (zone[i] == ':') {
            if (++part > 2) return false;
        } else if (zone[i] >= '0' && zone[i] <= '9') {
            parts[part] = parts[part] * 10 + (zone[i] - '0');
        } else {
            return false;
        }
    }
    seconds = (zone[0] == '-' ? -1 : 1) * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
    return true;
}

// A timestamptz names an instant: the wall clock of whatever zone the
// server's session writes in, with that zone's offset. It is stored as the
// run's local time, as every date-time number is, so that the server's
// TimeZone setting does not change the backup.
bool ReadInstant(std::string_view text, FieldValue& value) {
    const std::string_view wall = WithoutZone(text);
    long offset = 0;
    double number = 0;
    if (wall.size() == text.size() || !ZoneOffsetSeconds(text.substr(wall.size()), offset) ||
        !ParseDateTimeText(wall, number))
        return false;
    constexpr double kUnixEpochDays = 25569;  // 1970-01-01 as a date-time number
    const long long utcMilliseconds = std::llround((number - kUnixEpochDays) * 86'400'000.0) - offset * 1000LL;
    const long long seconds = utcMilliseconds >= 0 ? utcMilliseconds / 1000 : -((999 - utcMilliseconds) / 1000);
    const long long milliseconds = utcMilliseconds - seconds * 1000;
    const double local =
        UnixTimeToDateTime(static_cast<std::time_t>(seconds), static_cast<long>(milliseconds) * 1'000'000);
    if (DecodeDateTime(local).year > 9999) return false;
    value.SetFloat(local);
    return true;
}

void ReadDateTime(PgOid type, std::string_view text, FieldValue& value) {
    // A BC date ends in " BC", after the zone of a timestamptz: without
    // its zone it would read as the same day after Christ.
    if (text.ends_with(" BC")) return value.SetText(text);
    if (type == kTimestamptz && ReadInstant(text, value)) return;
    double number = 0;
    std::string_view plain = (type == kTimestamptz || type == kTimetz) ? WithoutZone(text) : text;
    if (type == kTime || type == kTimetz) {
        const std::string dated = "1899-12-30 " + std::string(plain);
        if (ParseDateTimeText(dated, number)) return value.SetFloat(number);
    } else if (ParseDateTimeText(plain, number)) {
        return value.SetFloat(number);
    }
    value.SetText(text);  // infinity, BC dates: kept as the server wrote them
}

}  // namespace

TFieldType PostgresColumnKind(PgOid type) {
    switch (type) {
        case kBool:
            return ftBoolean;
        case kInt2:
        case kInt4:
            return ftInteger;
        case kInt8:
        case kOid:
            return ftLargeint;
        case kFloat4:
        case kFloat8:
        case kNumeric:
        case kMoney:
            return ftFloat;
        case kText:
        case kJson:
        case kJsonb:
        case kXml:
            return ftMemo;
        case kBytea:
            return ftBlob;
        case kDate:
            return ftDate;
        case kTime:
        case kTimetz:
            return ftTime;
        case kTimestamp:
        case kTimestamptz:
            return ftDateTime;
        case kChar:
        case kName:
        case kBpchar:
        case kVarchar:
        default:
            return ftString;
    }
}

void ReadPostgresText(PgOid type, std::string_view text, FieldValue& value) {
    switch (type) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: {
            std::int64_t number = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
            if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size()) return value.SetInteger(number);
            return value.SetText(text);
        }
        case kBool:
            return value.SetInteger(text == "t" ? 1 : 0);
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return ReadFloat(type, text, value);
        case kBytea:
            return ReadBytea(text, value);
        case kDate:
        case kTime:
        case kTimetz:
        case kTimestamp:
        case kTimestamptz:
            return ReadDateTime(type, text, value);
        default:
            return value.SetText(text);
    }
}

}  // namespace tunox
