#pragma once
// What the PostgreSQL driver reads in libpq's binary format: the types that
// it can take so, and their values. A value read in binary is stored exactly
// as its text form would be by ReadPostgresText: binary only saves the
// server the printing and the wire the bytes (a bytea's hex text is twice
// its size).

#include <cstdint>
#include <string>
#include <string_view>

#include "dbaccess/drivers/postgresql_values.h"
#include "dbaccess/field.h"

namespace tunox {

// Whether values of `type` can be read in binary. Dates and timestamps only
// when the session prints dates in the ISO style (`isoDates`): their values
// outside the calendar are kept as that text. timestamptz stays text, whose
// form carries the session's time zone.
bool ReadsInBinary(PgOid type, bool isoDates);

// Stores the binary form of a value of `type` (ReadsInBinary) into `value`.
void ReadPostgresBinary(PgOid type, std::string_view bytes, FieldValue& value);

// The server's text of a date (days since 2000-01-01) and of a timestamp
// (microseconds since 2000-01-01 00:00) in the ISO style.
std::string PostgresDateText(std::int32_t days);
std::string PostgresTimestampText(std::int64_t microseconds);

}  // namespace tunox
