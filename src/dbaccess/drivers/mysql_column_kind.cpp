/*
 * Chooses a field kind from the protocol type. The unsigned flag widens 32-bit integers, and the
 * binary character set separates byte columns from text ones.
 */
#include "dbaccess/drivers/mysql_column_kind.h"

#include <mysql.h>

namespace tunox {

TFieldType MysqlColumnKind(int protocolType, unsigned int flags, unsigned int charsetNumber) {
    // Character set number 63 marks binary data; it decides between ftBlob and ftMemo, and between
    // ftBytes and ftString, below.
    const bool binary = charsetNumber == 63;
    switch (static_cast<enum_field_types>(protocolType)) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_YEAR:
            return ftInteger;
        case MYSQL_TYPE_LONG:
            // An unsigned INT reaches 4,294,967,295, beyond a signed 32-bit integer, so it needs
            // ftLargeint; BIGINT is ftLargeint either way.
            return (flags & UNSIGNED_FLAG) != 0 ? ftLargeint : ftInteger;
        case MYSQL_TYPE_LONGLONG:
            return ftLargeint;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            return ftFloat;
        // The server's decimal text, exact to its last digit: no double
        // holds 65 digits.
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return ftFMTBcd;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return ftDate;
        case MYSQL_TYPE_TIME:
            return ftTime;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            return ftDateTime;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            // TEXT columns arrive with these BLOB types and a non-binary character set, so they
            // become ftMemo.
            return binary ? ftBlob : ftMemo;
        case MYSQL_TYPE_GEOMETRY:
            return ftBlob;
        case MYSQL_TYPE_JSON:
            return ftMemo;
        case MYSQL_TYPE_BIT:
            return ftLargeint;  // BIT(1) to BIT(64): the number its bits make
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            // ENUM and SET columns stay ftString even with a binary character set.
            return binary && (flags & (ENUM_FLAG | SET_FLAG)) == 0 ? ftBytes : ftString;
        default:
            return ftString;
    }
}

}  // namespace tunox
