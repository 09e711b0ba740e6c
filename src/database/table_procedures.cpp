/*
 * Creates the application's tables from their stored definitions. Each definition's lines go into
 * the query's SQL, the dialect translation rewrites them in place and decides whether they run,
 * and the indexes then follow at once or are handed to a DeferredIndexes holder. The per-table
 * procedures only pass their definition through; mp3 alone builds its own query and, for Firebird,
 * adds a generator and trigger after the table exists.
 */
#include "database/table_procedures.h"

#include <string>

#include "database/dialect_translation.h"
#include "database/deferred_indexes.h"
#include "database/schema_builder.h"
#include "database/sql_lines.h"
#include "database/tables/table_definitions.h"

namespace tunox {

bool CreateTableFromDefinition(TZQuery& query, const TableDefinition& table, TDbType dbType,
                               DeferredIndexes* deferred) {
    const std::string name(table.Name);
    query.SQL.Clear();
    // The generic lines replace whatever statement the query held before, so the caller's earlier
    // SQL is lost.
    for (std::string_view line : table.Lines) query.SQL.Add(std::string(line));
    // When the translation declines, nothing has run and no indexes are made or held, so a false
    // answer leaves this table untouched.
    if (!ConvertCreateSQL(query, name, dbType)) return false;
    // The table must exist before its indexes, so the statement runs first; if ExecQuery throws,
    // nothing after it runs.
    ExecQuery(query);
    // With a holder the table's indexes are only recorded for later; without one they are made now
    // through the same query, which overwrites its SQL again.
    if (deferred != nullptr)
        deferred->Hold(table, dbType);
    else
        CreateTableIndexes(query, table, dbType);
    return true;
}

// Each procedure below drops CreateTableFromDefinition's answer, so its caller cannot tell a
// skipped table from one that was made.
void CreateTableAdr(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableAdr, dbType, deferred);
}
void CreateTableBauteil(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBauteil, dbType, deferred);
}
void CreateTableBauteiladr(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBauteiladr, dbType, deferred);
}
void CreateTableBauteilkiste(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBauteilkiste, dbType, deferred);
}
void CreateTableBauteilverwandt(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBauteilverwandt, dbType, deferred);
}
void CreateTableBauteilvariante(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBauteilvariante, dbType, deferred);
}
void CreateTableBauteilbewegung(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBauteilbewegung, dbType, deferred);
}
void CreateTableBestellen(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBestellen, dbType, deferred);
}
void CreateTableBestellproj(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableBestellproj, dbType, deferred);
}
void CreateTableGehause(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableGehause, dbType, deferred);
}
void CreateTableVerpackung(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableVerpackung, dbType, deferred);
}
void CreateTableFoto(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableFoto, dbType, deferred);
}
void CreateTableKiste(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableKiste, dbType, deferred);
}
void CreateTableTree_typ(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableTree_typ, dbType, deferred);
}
void CreateTableParam(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableParam, dbType, deferred);
}
void CreateTableRecht(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableRecht, dbType, deferred);
}
void CreateTableDoku(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableDoku, dbType, deferred);
}
void CreateTableProjekt(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableProjekt, dbType, deferred);
}
void CreateTableProjektpos(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableProjektpos, dbType, deferred);
}
void CreateTableProjektbom(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableProjektbom, dbType, deferred);
}
void CreateTableProjektversion(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableProjektversion, dbType, deferred);
}
void CreateTableProjektdoku(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableProjektdoku, dbType, deferred);
}
void CreateTableProjekteinzel(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableProjekteinzel, dbType, deferred);
}
void CreateTableHistorie(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableHistorie, dbType, deferred);
}
void CreateTableOpl(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableOpl, dbType, deferred);
}
void CreateTableWissen(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableWissen, dbType, deferred);
}
void CreateTableTranslate(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableTranslate, dbType, deferred);
}
void CreateTableKosten(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableKosten, dbType, deferred);
}
void CreateTableKostenpos(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableKostenpos, dbType, deferred);
}
void CreateTableStoreuser(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableStoreuser, dbType, deferred);
}
void CreateTableStoreteile(TZQuery& query, TDbType dbType, DeferredIndexes* deferred) {
    CreateTableFromDefinition(query, TableStoreteile, dbType, deferred);
}

namespace {

// Firebird has no automatic numbering; a generator and a trigger give each
// new row without an ID the next number.
void CreateMp3IdGenerator(TZQuery& query) {
    // Runs on its own before the trigger, whose body calls GEN_ID on this generator; a new
    // generator starts at 0, so the first numbered row gets 1.
    SetFirstLine(query, "CREATE GENERATOR MP3_ID_GEN;");
    ExecQuery(query);
    // SetFirstLine drops the generator statement and the trigger script follows in the same query.
    // SET TERM makes ^ the terminator so the semicolons inside the trigger body do not end it
    // early, and the last line switches it back.
    SetFirstLine(query, "SET TERM ^ ;");
    query.SQL.Add("CREATE TRIGGER MP3_ID_SET FOR MP3 BEFORE INSERT AS");
    query.SQL.Add("BEGIN");
    // Only an insert that leaves ID null or gives 0 is numbered: ID 0 with the generator at 7
    // becomes 8, while ID 42 stays 42.
    query.SQL.Add("  IF ((NEW.ID IS NULL) OR (NEW.ID = 0)) THEN");
    query.SQL.Add("    NEW.ID = GEN_ID(MP3_ID_GEN, 1);");
    query.SQL.Add("END^");
    query.SQL.Add("SET TERM ; ^");
    ExecQuery(query);
}

}  // namespace

// The query lives only for this call and is destroyed when it returns.
void CreateTableMp3(TZConnection* connection, TDbType dbType, DeferredIndexes* deferred) {
    TZQuery query(connection);
    // The generator and trigger are made only when the table itself was made, so a skipped table
    // gets neither.
    if (CreateTableFromDefinition(query, TableMp3, dbType, deferred) && dbType == dbtFirebird)
        CreateMp3IdGenerator(query);
}

}  // namespace tunox
