#pragma once
// The table procedures: each makes one table of the application schema with
// its indexes, in the dialect that a TDbType names. All of them follow one
// pattern over the table's definition (CreateTableFromDefinition); mp3 works
// on a query of its own and adds the Firebird generator and trigger.

#include "database/db_types.h"
#include "database/deferred_indexes.h"
#include "database/tables/table_definition.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"

namespace tunox {

// Fills the query's SQL with the table's generic text, has it translated for
// the dialect and, when the translation says so, runs it and makes the
// table's indexes in their order. A PostgreSQL table that exists already is
// neither created nor indexed; the answer is false then. With `deferred`,
// the indexes are held there instead of being made (as for every procedure
// below).
bool CreateTableFromDefinition(TZQuery& query, const TableDefinition& table, TDbType dbType,
                               DeferredIndexes* deferred = nullptr);

void CreateTableAdr(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBauteil(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBauteiladr(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBauteilkiste(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBauteilverwandt(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBauteilvariante(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBauteilbewegung(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBestellen(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableBestellproj(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableGehause(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableVerpackung(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableFoto(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableKiste(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableTree_typ(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableParam(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableRecht(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableDoku(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableProjekt(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableProjektpos(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableProjektbom(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableProjektversion(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableProjektdoku(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableProjekteinzel(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableHistorie(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableOpl(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableWissen(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableTranslate(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableKosten(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableKostenpos(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableStoreuser(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);
void CreateTableStoreteile(TZQuery& query, TDbType dbType, DeferredIndexes* deferred = nullptr);

// Makes mp3 through a temporary query over `connection`, so the caller's
// query and its SQL stay untouched; for Firebird also the generator
// MP3_ID_GEN and the trigger MP3_ID_SET that number new rows.
void CreateTableMp3(TZConnection* connection, TDbType dbType, DeferredIndexes* deferred = nullptr);

}  // namespace tunox
