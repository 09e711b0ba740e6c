/*
 * Builds the statements that read a source table and open its backup table. Each source dialect
 * writes the name in its own form: Firebird upper-cased and PostgreSQL lower-cased inside double
 * quotes, SQLite back-quoted, MySQL bare and the MS family in brackets. The backup side always
 * uses the back-quoted name on the SQLite file.
 */
#include "database/backup/table_copy.h"

#include "database/schema/sql_lines.h"
#include "util/text.h"

namespace tunox {

IdentifierQuotes IdentifierQuotesFor(TDbType dbType) {
    if (dbType == dbtSQLite) return {"`", "`"};
    if (dbType == dbtMySQL) return {"", ""};
    if (IsMsFamily(dbType)) return {"[", "]"};
    return {"\"", "\""};  // Firebird, PostgreSQL and any other kind
}

std::string SourceSelectStatement(std::string_view table, TDbType dbType) {
    if (dbType == dbtSQLite) return "SELECT * FROM " + BackQuoted(table);
    // Quoted names match case exactly here, so the name is folded to the case an unquoted name
    // takes: Kunde becomes "KUNDE".
    if (dbType == dbtFirebird) return "SELECT * FROM \"" + UpperCaseAscii(table) + "\"";
    if (dbType == dbtPostgreSQL) return "SELECT * FROM \"" + LowerCaseAscii(table) + "\"";
    const IdentifierQuotes quotes = IdentifierQuotesFor(dbType);
    return "SELECT * FROM " + std::string(quotes.open) + std::string(table) + quotes.close;
}

void OpenSourceTable(TZQuery& source, std::string_view table, TDbType sourceType) {
    source.Close();
    SetFirstLine(source, SourceSelectStatement(table, sourceType));
    source.Open();
}

void OpenBackupTable(TZQuery& backup, std::string_view table) {
    backup.Close();
    if (SameText(table, "param")) {
        // The schema build wrote its own version row; the source's rows replace it.
        Exec(backup, "DELETE FROM " + BackQuoted(table));
    }
    SetFirstLine(backup, "SELECT * FROM " + BackQuoted(table));
    backup.Open();
}

std::vector<ColumnInfo> BackupColumns(TZQuery& backup, std::string_view table) {
    backup.Close();
    SetFirstLine(backup, "SELECT * FROM " + BackQuoted(table));
    backup.Open();
    std::vector<ColumnInfo> columns;
    for (int i = 0; i < backup.FieldCount(); ++i)
        columns.push_back({backup.Fields(i).FieldName(), backup.Fields(i).DataType()});
    // Left closed, so that OpenBackupTable can open it again afterwards.
    backup.Close();
    return columns;
}

}  // namespace tunox
