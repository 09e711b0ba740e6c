#pragma once
// What the PostgreSQL driver reads and writes as text: field kinds by type
// OID and values from their text form.

#include <string>
#include <string_view>

#include "dbaccess/field.h"
#include "dbaccess/field_type.h"

namespace tunox {

using PgOid = unsigned int;

// The OIDs of the built-in types that the driver tells apart.
namespace pgtype {
enum : PgOid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kJson = 114,
    kXml = 142,
    kFloat4 = 700,
    kFloat8 = 701,
    kMoney = 790,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kTimetz = 1266,
    kNumeric = 1700,
    kJsonb = 3802,
};
}  // namespace pgtype

TFieldType PostgresColumnKind(PgOid type);

// Stores the text form of a value of `type` (as the server sends it with
// extra_float_digits=3) into `value`: integers, exact doubles, bytea bytes,
// date-time numbers for dates and times, text for the rest.
void ReadPostgresText(PgOid type, std::string_view text, FieldValue& value);

}  // namespace tunox
