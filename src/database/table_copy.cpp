/*
 * Builds the SELECT that reads a table in the source dialect, and opens the source and backup
 * queries on one table, with the backup side always naming the table in backquotes. Each opener
 * first closes its query and replaces the statement, so one query can serve table after table.
 * BackupColumns leaves its query closed.
 */
#include "database/table_copy.h"

#include "util/text.h"

namespace tunox {

namespace {
void SetStatement(TZQuery& query, std::string statement) {
    query.SQL.Clear();
    query.SQL.Add(std::move(statement));
}

std::string BackQuoted(std::string_view table) { return "`" + std::string(table) + "`"; }
}  // namespace

IdentifierQuotes IdentifierQuotesFor(TDbType dbType) {
    if (dbType == dbtSQLite) return {"`", "`"};
    // MySQL gets empty quotes, so the table name goes into its SELECT bare.
    if (dbType == dbtMySQL) return {"", ""};
    if (IsMsFamily(dbType)) return {"[", "]"};
    return {"\"", "\""};  // Firebird, PostgreSQL and any other kind
}

// For table Bauteil, Firebird reads "BAUTEIL", PostgreSQL reads "bauteil", the MS family reads
// [Bauteil] and MySQL reads Bauteil unquoted.
std::string SourceSelectStatement(std::string_view table, TDbType dbType) {
    if (dbType == dbtSQLite) return "SELECT * FROM " + BackQuoted(table);
    if (dbType == dbtFirebird) return "SELECT * FROM \"" + UpperCaseAscii(table) + "\"";
    if (dbType == dbtPostgreSQL) return "SELECT * FROM \"" + LowerCaseAscii(table) + "\"";
    const IdentifierQuotes quotes = IdentifierQuotesFor(dbType);
    return "SELECT * FROM " + std::string(quotes.open) + std::string(table) + quotes.close;
}

void OpenSourceTable(TZQuery& source, std::string_view table, TDbType sourceType) {
    source.Close();
    SetStatement(source, SourceSelectStatement(table, sourceType));
    source.Open();
}

void OpenBackupTable(TZQuery& backup, std::string_view table) {
    backup.Close();
    if (SameText(table, "param")) {
        // The schema build wrote its own version row; the source's rows replace it.
        SetStatement(backup, "DELETE FROM " + BackQuoted(table));
        backup.ExecSQL();
    }
    SetStatement(backup, "SELECT * FROM " + BackQuoted(table));
    backup.Open();
}

std::vector<ColumnInfo> BackupColumns(TZQuery& backup, std::string_view table) {
    backup.Close();
    SetStatement(backup, "SELECT * FROM " + BackQuoted(table));
    backup.Open();
    std::vector<ColumnInfo> columns;
    // Names and types come from the result's fields in column order.
    for (int i = 0; i < backup.FieldCount(); ++i)
        columns.push_back({backup.Fields(i).FieldName(), backup.Fields(i).DataType()});
    backup.Close();
    return columns;
}

}  // namespace tunox
