#include "database/schema_builder.h"

#include "database/db_version.h"
#include "database/foreign_key_catalogue.h"
#include "database/module_state.h"
#include "database/sql_lines.h"
#include "database/table_procedures.h"
#include "util/date_time_number.h"
#include "util/guid.h"

namespace tunox {

void ExecQuery(TZQuery& query) { query.ExecSQL(); }

namespace {

// PostgreSQL lacks the IF(condition, a, b) of the other servers, which the
// application's own statements use; the schema brings it along.
void CreateIfFunction(TZQuery& query) {
    query.SQL.Clear();
    query.SQL.Add(
        "CREATE OR REPLACE FUNCTION \"IF\"(IN b boolean, IN \"fTrue\" double precision, "
        "IN \"fFalse\" double precision) RETURNS double precision AS $$");
    query.SQL.Add("BEGIN");
    query.SQL.Add("  IF (b) THEN");
    query.SQL.Add("    RETURN \"fTrue\";");
    query.SQL.Add("  ELSE");
    query.SQL.Add("    RETURN \"fFalse\";");
    query.SQL.Add("  END IF;");
    query.SQL.Add("END;");
    query.SQL.Add("$$ LANGUAGE plpgsql;");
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
    // A fixed order of its own, not the table catalogue's; no table needs
    // another to exist first, since the foreign keys come after all of them.
    CreateTableAdr(query, dbType, deferred);
    CreateTableBauteil(query, dbType, deferred);
    CreateTableBauteiladr(query, dbType, deferred);
    CreateTableBauteilkiste(query, dbType, deferred);
    CreateTableBauteilverwandt(query, dbType, deferred);
    CreateTableBauteilvariante(query, dbType, deferred);
    CreateTableBauteilbewegung(query, dbType, deferred);
    CreateTableBestellen(query, dbType, deferred);
    CreateTableBestellproj(query, dbType, deferred);
    CreateTableGehause(query, dbType, deferred);
    CreateTableVerpackung(query, dbType, deferred);
    CreateTableFoto(query, dbType, deferred);
    CreateTableKiste(query, dbType, deferred);
    CreateTableTree_typ(query, dbType, deferred);
    CreateTableParam(query, dbType, deferred);
    CreateTableRecht(query, dbType, deferred);
    CreateTableDoku(query, dbType, deferred);
    CreateTableProjekt(query, dbType, deferred);
    CreateTableProjektpos(query, dbType, deferred);
    CreateTableProjektbom(query, dbType, deferred);
    CreateTableProjektversion(query, dbType, deferred);
    CreateTableProjektdoku(query, dbType, deferred);
    CreateTableProjekteinzel(query, dbType, deferred);
    CreateTableHistorie(query, dbType, deferred);
    CreateTableOpl(query, dbType, deferred);
    CreateTableWissen(query, dbType, deferred);
    CreateTableTranslate(query, dbType, deferred);
    CreateTableKosten(query, dbType, deferred);
    CreateTableKostenpos(query, dbType, deferred);
    if (HasMp3Table) CreateTableMp3(query.Connection(), dbType, deferred);
    CreateTableStoreuser(query, dbType, deferred);
    CreateTableStoreteile(query, dbType, deferred);

    if (dbType == dbtPostgreSQL) CreateIfFunction(query);
    CreateForeignKeys(query, dbType);
    WriteVersionRow(query);
}

}  // namespace tunox
