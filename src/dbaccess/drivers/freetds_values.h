#pragma once
// What the DB-Library driver writes and reads without the client library:
// values as Transact-SQL literals (DB-Library has no parameter binding),
// field kinds by column type, and date-times from their day and time counts.

#include <cstdint>
#include <string>

#include "dbaccess/driver.h"

namespace tunox {

// NULL, a number, N'text' with quotes doubled, 0x… bytes, or a date-time
// in a form that does not depend on the server's language settings.
std::string TdsLiteral(const BoundValue& value);

// `length` is the column's maximum length (dbcollen); the (max) types come
// as plain character and binary types with a length beyond 8000.
TFieldType TdsColumnKind(int type, long length);

// The date-time number of `days` after 1900-01-01 plus `milliseconds` into that day.
double TdsDateTimeNumber(std::int64_t days, std::int64_t milliseconds);

}  // namespace tunox
