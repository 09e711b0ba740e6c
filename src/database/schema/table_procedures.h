#pragma once
// The table procedures: each makes one table of the application schema with
// its indexes, in the dialect that a TDbType names. All of them follow one
// pattern over the table's definition (CreateTableFromDefinition); mp3 works
// on a query of its own and adds the Firebird generator and trigger.
// CreateTables walks the definitions in their creation order; a procedure
// makes its one table alone.

#include "database/db_types.h"
#include "database/schema/deferred_indexes.h"
#include "database/schema/tables/table_definition.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"

namespace tunox {

// Fills the query's SQL with the table's generic text, has it translated for
// the dialect and, when the translation says so, runs it and makes the
// table's indexes in their order. A PostgreSQL table that exists already is
// neither created nor indexed; the answer is false then. With `deferred`,
// the indexes are held there instead of being made.
bool CreateTableFromDefinition(TZQuery& query, const TableDefinition& table, TDbType dbType,
                               DeferredIndexes* deferred = nullptr);

void CreateTableAdr(TZQuery& query, TDbType dbType);
void CreateTableBauteil(TZQuery& query, TDbType dbType);
void CreateTableBauteiladr(TZQuery& query, TDbType dbType);
void CreateTableBauteilkiste(TZQuery& query, TDbType dbType);
void CreateTableBauteilverwandt(TZQuery& query, TDbType dbType);
void CreateTableBauteilvariante(TZQuery& query, TDbType dbType);
void CreateTableBauteilbewegung(TZQuery& query, TDbType dbType);
void CreateTableBestellen(TZQuery& query, TDbType dbType);
void CreateTableBestellproj(TZQuery& query, TDbType dbType);
void CreateTableGehause(TZQuery& query, TDbType dbType);
void CreateTableVerpackung(TZQuery& query, TDbType dbType);
void CreateTableFoto(TZQuery& query, TDbType dbType);
void CreateTableKiste(TZQuery& query, TDbType dbType);
void CreateTableTree_typ(TZQuery& query, TDbType dbType);
void CreateTableParam(TZQuery& query, TDbType dbType);
void CreateTableRecht(TZQuery& query, TDbType dbType);
void CreateTableDoku(TZQuery& query, TDbType dbType);
void CreateTableProjekt(TZQuery& query, TDbType dbType);
void CreateTableProjektpos(TZQuery& query, TDbType dbType);
void CreateTableProjektbom(TZQuery& query, TDbType dbType);
void CreateTableProjektversion(TZQuery& query, TDbType dbType);
void CreateTableProjektdoku(TZQuery& query, TDbType dbType);
void CreateTableProjekteinzel(TZQuery& query, TDbType dbType);
void CreateTableHistorie(TZQuery& query, TDbType dbType);
void CreateTableOpl(TZQuery& query, TDbType dbType);
void CreateTableWissen(TZQuery& query, TDbType dbType);
void CreateTableTranslate(TZQuery& query, TDbType dbType);
void CreateTableKosten(TZQuery& query, TDbType dbType);
void CreateTableKostenpos(TZQuery& query, TDbType dbType);
void CreateTableStoreuser(TZQuery& query, TDbType dbType);
void CreateTableStoreteile(TZQuery& query, TDbType dbType);

// Makes mp3 through a temporary query over `connection`, so the caller's
// query and its SQL stay untouched; for Firebird also the generator
// MP3_ID_GEN and the trigger MP3_ID_SET that number new rows. With
// `deferred`, its indexes are held there.
void CreateTableMp3(TZConnection* connection, TDbType dbType, DeferredIndexes* deferred = nullptr);

}  // namespace tunox
