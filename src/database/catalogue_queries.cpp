/*
 * Answers schema questions with catalogue queries written for each dialect, each run on a
 * temporary read-only query over the caller's connection. TableExists picks the catalogue and the
 * name's letter case for each dialect. FieldExists calls it before opening the table to look for
 * the column. AddLimitClause limits that statement with LIMIT where the dialect knows it.
 */
#include "database/catalogue_queries.h"

#include "util/text.h"

namespace tunox {

bool TableExists(TZQuery& query, const std::string& name, TDbType dbType) {
    TZReadOnlyQuery temporary(query.Connection());
    std::string like = name;
    switch (dbType) {
        case dbtSQLite:
            temporary.SQL.Add("SELECT tbl_name FROM");
            temporary.SQL.Add("(SELECT * FROM sqlite_master UNION ALL");
            temporary.SQL.Add("SELECT * FROM sqlite_temp_master)");
            temporary.SQL.Add("WHERE tbl_name LIKE :Like1 AND type!='meta'");
            temporary.SQL.Add("ORDER BY type DESC, name");
            break;
        case dbtMySQL:
            temporary.SQL.Add("SHOW TABLES LIKE :Like1");
            break;
        case dbtFirebird:
            // Firebird compares with equality against rdb$relation_name, which holds unquoted
            // names in upper case, so the name is raised to match.
            temporary.SQL.Add("SELECT 1 FROM rdb$relations where rdb$relation_name = :Like1");
            like = UpperCaseAscii(name);
            break;
        case dbtPostgreSQL:
            // The table that the unqualified name reads, in whichever schema
            // of the session's search path ("$user", public) it was made.
            temporary.SQL.Add(
                "SELECT relname FROM pg_class WHERE relkind IN ('r', 'p') AND relname LIKE :Like1 AND "
                "pg_table_is_visible(oid)");
            like = LowerCaseAscii(name);
            break;
        default:
            // Any other type outside the MS family sends no statement and answers false.
            if (!IsMsFamily(dbType)) return false;
            temporary.SQL.Add("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = :Like1");
            break;
    }
    temporary.ParamByName("Like1").SetAsString(like);
    temporary.Open();
    return !temporary.IsEmpty();
}

bool FieldExists(TZQuery& query, const std::string& table, const std::string& field, TDbType dbType) {
    if (!TableExists(query, table, dbType)) return false;
    std::string name = table;
    if (dbType == dbtFirebird) name = UpperCaseAscii(table);
    if (dbType == dbtPostgreSQL) name = LowerCaseAscii(table);
    // MS names are put in double quotes exactly as given; the other dialects use the name
    // unquoted, with their case change.
    if (IsMsFamily(dbType)) name = "\"" + table + "\"";
    TZReadOnlyQuery temporary(query.Connection());
    temporary.SQL.Add("SELECT * FROM " + name);
    AddLimitClause(temporary, dbType);
    temporary.Open();
    return temporary.FindField(field) != nullptr;
}

void AddLimitClause(TZQuery& query, TDbType dbType) {
    if (dbType != dbtFirebird && !IsMsFamily(dbType)) query.SQL.Add("LIMIT 1 OFFSET 0");
}

void AddLimitClause2(TZQuery& query, TDbType dbType) { AddLimitClause(query, dbType); }

}  // namespace tunox
