#include "database/schema/schema_builder.h"

#include <string>
#include <vector>

#include "database/db_version.h"
#include "database/module_state.h"
#include "database/schema/foreign_key_catalogue.h"
#include "database/schema/sql_lines.h"
#include "database/schema/table_procedures.h"
#include "database/schema/tables/table_definitions.h"
#include "util/date_time_number.h"
#include "util/guid.h"

namespace tunox {

void ExecQuery(TZQuery& query) { query.ExecSQL(); }

namespace {

// PostgreSQL lacks the IF(condition, a, b) of the other servers, which the
// application's own statements use; the schema brings it along.
void CreateIfFunction(TZQuery& query) {
    std::vector<std::string> function = {
        "CREATE OR REPLACE FUNCTION \"IF\"(IN b boolean, IN \"fTrue\" double precision, "
        "IN \"fFalse\" double precision) RETURNS double precision AS $$",
        "BEGIN",
        "  IF (b) THEN",
        "    RETURN \"fTrue\";",
        "  ELSE",
        "    RETURN \"fFalse\";",
        "  END IF;",
        "END;",
        "$$ LANGUAGE plpgsql;",
    };
    SetLines(query.SQL, std::move(function));
    ExecQuery(query);
}

// Adds the version row, or edits the first one found, so that a second
// build leaves exactly one row with ParNr 1.
void WriteVersionRow(TZQuery& query) {
    SetFirstLine(query, "SELECT * FROM param WHERE ParNr=1");
    query.Open();
    if (query.IsEmpty())
        query.Append();
    else
        query.Edit();
    query.FieldByName("ParNr").SetAsInteger(1);
    query.FieldByName("ParName").SetAsString("DB-Version");
    query.FieldByName("ValText").SetAsString(DbVersion);
    query.FieldByName("AendDatum").SetAsDateTime(NowAsDateTime());
    query.FieldByName("IDGUID").SetAsString(NewGuidString());
    query.FieldByName("IDGUIDT").SetAsFloat(NowAsDateTime());
    query.Post();
}

}  // namespace

void CreateTables(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    // The definitions' own creation order, not the table catalogue's; no
    // table needs another to exist first, since the foreign keys come after
    // all of them.
    for (const TableDefinition* table : AllTableDefinitions()) {
        if (table != &TableMp3)
            CreateTableFromDefinition(query, *table, dbType, deferred);
        else if (HasMp3Table)
            CreateTableMp3(query.Connection(), dbType, deferred);
    }

    if (dbType == dbtPostgreSQL) CreateIfFunction(query);
    CreateForeignKeys(query, dbType);
    WriteVersionRow(query);
}

}  // namespace tunox
