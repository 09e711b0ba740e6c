#include "database/schema/index_creation.h"

#include <vector>

#include "database/catalogue_queries.h"
#include "database/schema/schema_builder.h"
#include "database/schema/sql_lines.h"
#include "util/text.h"

namespace tunox {

namespace {

std::string WithoutBlanks(const std::string& text) { return ReplaceAll(text, " ", ""); }

std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

std::string UniqueText(bool unique) { return unique ? "UNIQUE " : ""; }

// MySQL: an index that includes the column already serves a single-column
// index; an index of the same name means the index was made by an earlier
// build (a multi-column text never equals a column name, so the name is
// what finds those).
bool MySQLIndexExists(TZQuery& query, const std::string& table, const std::string& fields,
                      const std::string& indexName) {
    SetFirstLine(query, "SHOW INDEX FROM " + table);
    query.SQL.Add("WHERE UPPER(Column_name)= :Name1");
    query.SQL.Add("OR Key_name= :Name2");
    query.ParamByName("Name1").SetAsString(UpperCaseAscii(fields));
    query.ParamByName("Name2").SetAsString(indexName);
    query.Open();
    const bool exists = !query.IsEmpty();
    query.Close();
    return exists;
}

// ILIKE ignores case (the server folds the unquoted name to lower case) and
// takes "_" as any one character.
bool PostgreSQLIndexExists(TZQuery& query, const std::string& indexName) {
    SetFirstLine(query, "SELECT relname FROM pg_class");
    query.SQL.Add(" WHERE relkind = 'i' AND relname ILIKE '" + indexName + "'");
    query.Open();
    const bool exists = !query.IsEmpty();
    query.Close();
    return exists;
}

}  // namespace

std::string IndexName(const std::string& table, const std::string& fields) {
    std::string name = table;
    for (const auto& column : SplitAtCommas(WithoutBlanks(fields))) name += "_" + ReplaceAll(column, "\"", "");
    name += "_IX";
    return ReplaceAll(ReplaceAll(name, " ", "_"), ",", "");
}

std::vector<std::string> CreateIndexStatement(const std::string& table, const std::string& fields, TDbType dbType,
                                              bool unique) {
    const std::string columnText = WithoutBlanks(fields);
    const std::string indexName = IndexName(table, columnText);
    const std::string create = "CREATE " + UniqueText(unique) + "INDEX ";
    if (dbType == dbtSQLite) return {create + "IF NOT EXISTS ", indexName + " ON " + table + "(" + columnText + ");"};
    if (dbType == dbtMySQL || dbType == dbtPostgreSQL)
        return {create, indexName + " ON " + table + "(" + columnText + ");"};
    if (IsMsFamily(dbType)) {
        std::string quotedColumns;
        for (const auto& column : SplitAtCommas(columnText)) {
            if (!quotedColumns.empty()) quotedColumns += ',';
            quotedColumns += "\"" + column + "\"";
        }
        return {create, "\"" + indexName + "\" ON \"" + table + "\" (" + quotedColumns + ")"};
    }
    return {};
}

std::string MsDropIndexLine(const std::string& table, const std::string& indexName) {
    return "IF EXISTS (SELECT name FROM sysindexes WHERE name = :Name1 ) DROP INDEX \"" + table + "\".\"" + indexName +
           "\"";
}

void CreateIndex(TZQuery& query, const std::string& table, const std::string& fields, TDbType dbType, bool unique) {
    const std::string columnText = WithoutBlanks(fields);
    for (const auto& column : SplitAtCommas(columnText))
        if (!FieldExists(query, table, column, dbType)) return;
    const std::string indexName = IndexName(table, columnText);

    if (dbType == dbtMySQL && MySQLIndexExists(query, table, columnText, indexName)) return;
    if (dbType == dbtPostgreSQL && PostgreSQLIndexExists(query, indexName)) return;
    if (IsMsFamily(dbType)) {
        // Made anew every time: a changed definition replaces the old one.
        SetFirstLine(query, MsDropIndexLine(table, indexName));
        query.ParamByName("Name1").SetAsString(indexName);
        ExecQuery(query);
    }
    std::vector<std::string> statement = CreateIndexStatement(table, columnText, dbType, unique);
    if (statement.empty()) return;  // Firebird and unknown codes make no index
    SetLines(query.SQL, std::move(statement));
    ExecQuery(query);
}

}  // namespace tunox
