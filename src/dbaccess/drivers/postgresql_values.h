#pragma once
// What the PostgreSQL driver reads and writes as text: field kinds by type
// OID and values from their text form.

#include <string>
#include <string_view>

#include "dbaccess/field.h"
#include "dbaccess/field_type.h"

namespace tunox {

using PgOid = unsigned int;

TFieldType PostgresColumnKind(PgOid type);

// Stores the text form of a value of `type` (as the server sends it with
// extra_float_digits=3) into `value`: integers, exact doubles, bytea bytes,
// date-time numbers for dates and times, text for the rest.
void ReadPostgresText(PgOid type, std::string_view text, FieldValue& value);

}  // namespace tunox
