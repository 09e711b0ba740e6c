// Interim implementation until the access layer's own version lands.
#include "database/catalogue_queries.h"

#include "util/text.h"

namespace tunox {

bool TableExists(TZQuery& query, const std::string& name, TDbType dbType) {
    TZReadOnlyQuery probe(query.Connection());
    if (dbType < dbtSQLite || dbType > dbtSybaseMsSQL) return false;
    std::string value = name;
    probe.SQL.Clear();
    if (dbType == dbtSQLite) {
        probe.SQL.Add("SELECT tbl_name FROM");
        probe.SQL.Add("(SELECT * FROM sqlite_master UNION ALL");
        probe.SQL.Add("SELECT * FROM sqlite_temp_master)");
        probe.SQL.Add("WHERE tbl_name LIKE :Like1 AND type!='meta'");
        probe.SQL.Add("ORDER BY type DESC, name");
    } else if (dbType == dbtMySQL) {
        probe.SQL.Add("SHOW TABLES LIKE :Like1");
    } else if (dbType == dbtFirebird) {
        probe.SQL.Add("SELECT 1 FROM rdb$relations where rdb$relation_name = :Like1");
        value = UpperCaseAscii(name);
    } else if (dbType == dbtPostgreSQL) {
        probe.SQL.Add("select * from pg_tables where schemaname='public' AND tablename LIKE :Like1");
        value = LowerCaseAscii(name);
    } else {
        probe.SQL.Add("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = :Like1");
    }
    probe.ParamByName("Like1").SetAsString(value);
    probe.Open();
    const bool exists = !probe.IsEmpty();
    probe.Close();
    return exists;
}

bool FieldExists(TZQuery& query, const std::string& table, const std::string& field, TDbType dbType) {
    if (!TableExists(query, table, dbType)) return false;
    std::string name = table;
    if (dbType == dbtFirebird) name = UpperCaseAscii(table);
    if (dbType == dbtPostgreSQL) name = LowerCaseAscii(table);
    if (IsMsFamily(dbType)) name = "\"" + table + "\"";
    TZReadOnlyQuery probe(query.Connection());
    probe.SQL.Clear();
    probe.SQL.Add("SELECT * FROM " + name);
    if (dbType != dbtFirebird && !IsMsFamily(dbType)) probe.SQL.Add("LIMIT 1 OFFSET 0");
    probe.Open();
    const bool found = probe.FindField(field) != nullptr;
    probe.Close();
    return found;
}

}  // namespace tunox
