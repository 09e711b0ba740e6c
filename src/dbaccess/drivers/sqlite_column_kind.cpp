/*
 * Maps a declared SQLite column type to a field kind by looking for substrings in its trimmed
 * upper-case text, in an order where the first match wins.
 */
#include "dbaccess/drivers/sqlite_column_kind.h"

#include "util/text.h"

namespace tunox {

TFieldType SqliteColumnKind(std::string_view declaredType) {
    const std::string type = UpperCaseAscii(Trim(declaredType));
    const auto has = [&](std::string_view part) { return type.find(part) != std::string::npos; };
    if (type.empty()) return ftString;
    // Ahead of INT, which BIGINT and INT8 also contain.
    if (has("BIGINT") || has("INT8") || has("LARGEINT")) return ftLargeint;
    if (has("BOOL")) return ftBoolean;
    if (has("INT")) return ftInteger;
    // Ahead of DATE and TIME, which DATETIME also contains.
    if (has("DATETIME") || has("TIMESTAMP")) return ftDateTime;
    if (has("DATE")) return ftDate;
    if (has("TIME")) return ftTime;
    if (has("CHAR") && !has("TEXT")) return ftString;
    if (has("TEXT") || has("CLOB") || has("JSON") || has("MEMO")) return ftMemo;
    if (has("BLOB") || has("BINARY") || has("IMAGE")) return ftBlob;
    if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL") || has("MONEY")) return ftFloat;
    return ftString;
}

}  // namespace tunox
