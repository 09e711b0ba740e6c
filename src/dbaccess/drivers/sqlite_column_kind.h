#pragma once
#include <string_view>

#include "dbaccess/field_type.h"

namespace tunox {

// The field kind of an SQLite column from its declared type: INTEGER ->
// ftInteger, BIGINT -> ftLargeint, DOUBLE/REAL/NUMERIC -> ftFloat,
// VARCHAR(n)/CHAR -> ftString, TEXT/JSON/CLOB -> ftMemo, BLOB -> ftBlob,
// DATE -> ftDate, DATETIME/TIMESTAMP -> ftDateTime, TIME -> ftTime. A
// column without a declared type (an expression) reads as ftString.
TFieldType SqliteColumnKind(std::string_view declaredType);

}  // namespace tunox
