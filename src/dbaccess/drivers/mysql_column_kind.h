#pragma once
#include "dbaccess/field_type.h"

namespace tunox {

// The field kind of a MySQL/MariaDB result column from its protocol type,
// its flags and its character set (63 = binary): INT -> ftInteger, BIGINT
// and INT UNSIGNED -> ftLargeint, DOUBLE/FLOAT/DECIMAL -> ftFloat, VARCHAR
// -> ftString, VARBINARY -> ftBytes, TEXT/JSON -> ftMemo, BLOB -> ftBlob,
// DATE -> ftDate, DATETIME/TIMESTAMP -> ftDateTime, TIME -> ftTime.
TFieldType MysqlColumnKind(int protocolType, unsigned int flags, unsigned int charsetNumber);

}  // namespace tunox
