#include "database/table_copy.h"

#include "database/field_copy.h"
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
    if (dbType == dbtMySQL) return {"", ""};
    if (IsMsFamily(dbType)) return {"[", "]"};
    return {"\"", "\""};  // Firebird, PostgreSQL and any other kind
}

std::string SourceSelectStatement(std::string_view table, TDbType dbType) {
    if (dbType == dbtSQLite) return "SELECT * FROM " + BackQuoted(table);
    if (dbType == dbtFirebird) return "SELECT * FROM \"" + UpperCaseAscii(table) + "\"";
    if (dbType == dbtPostgreSQL) return "SELECT * FROM \"" + LowerCaseAscii(table) + "\"";
    const IdentifierQuotes quotes = IdentifierQuotesFor(dbType);
    return "SELECT * FROM " + std::string(quotes.open) + std::string(table) + quotes.close;
}

void CopyTable(std::string_view table, TZQuery& source, TDbType sourceType, TZQuery& backup) {
    source.Close();
    SetStatement(source, SourceSelectStatement(table, sourceType));

    backup.Close();
    if (SameText(table, "param")) {
        // The schema build wrote its own version row; the source's rows replace it.
        SetStatement(backup, "DELETE FROM " + BackQuoted(table));
        backup.ExecSQL();
    }
    SetStatement(backup, "SELECT * FROM " + BackQuoted(table));
    source.Open();
    backup.Open();

    const std::vector<FieldPair> pairs = PairFields(source, backup);
    std::string blobBuffer;  // one buffer serves every blob of the table
    while (!source.Eof()) {
        backup.Append();
        for (const FieldPair& pair : pairs) CopyField(source.Fields(pair.source), backup.Fields(pair.destination), blobBuffer);
        backup.Post();
        source.Next();
    }
}

}  // namespace tunox
