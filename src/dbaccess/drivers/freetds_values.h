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

// SQL Server's uniqueidentifier as dbcoltype names it (FreeTDS's SYBUNIQUE,
// which sybdb.h does not declare): 16 bytes in the Windows GUID layout.
inline constexpr int kTdsUniqueIdentifier = 36;

// `length` is the column's maximum length (dbcollen); the (max) types come
// as plain character and binary types with a length beyond 8000.
TFieldType TdsColumnKind(int type, long length);

// The date-time number of `days` after 1900-01-01 plus `milliseconds` into that day.
double TdsDateTimeNumber(std::int64_t days, std::int64_t milliseconds);

// The run's local date-time number of the instant `days` after 1900-01-01
// plus `milliseconds` into that day in UTC, as a datetimeoffset holds it:
// the same instant whatever offset the value was written with.
double TdsUtcDateTimeNumber(std::int64_t days, std::int64_t milliseconds);

}  // namespace tunox
