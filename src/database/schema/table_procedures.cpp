/*
 * Turns a table's static definition into a running CREATE statement and its indexes: the
 * definition's lines go into the query's SQL, ConvertCreateSQL rewrites them for the dialect,
 * ExecQuery runs them, and the indexes are then made at once or handed to a DeferredIndexes
 * holder. The named wrappers each send one table down that path with indexes made immediately. mp3
 * uses a query of its own and, for Firebird, gets a generator and a trigger once its table exists.
 */
#include "database/schema/table_procedures.h"

#include <string>
#include <vector>

#include "database/schema/deferred_indexes.h"
#include "database/schema/dialect_translation.h"
#include "database/schema/schema_builder.h"
#include "database/schema/sql_lines.h"
#include "database/schema/tables/table_definitions.h"

namespace tunox {

bool CreateTableFromDefinition(TZQuery& query, const TableDefinition& table, TDbType dbType,
                               DeferredIndexes* deferred) {
    const std::string name(table.Name);
    // Clearing first keeps the previous statement's lines from ending up in front of the table
    // text.
    query.SQL.Clear();
    for (std::string_view line : table.Lines) query.SQL.Add(std::string(line));
    // The translation edits query.SQL in place; when it answers false nothing is run and no index
    // is made or held.
    if (!ConvertCreateSQL(query, name, dbType)) return false;
    ExecQuery(query);
    // Indexes are made or held only after the CREATE has run; the holder receives the definition
    // and dialect so its owner can build them later.
    if (deferred != nullptr)
        deferred->Hold(table, dbType);
    else
        CreateTableIndexes(query, table, dbType);
    return true;
}

// Each of these makes its table alone; CreateTables walks the definitions.
void CreateTableAdr(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableAdr, dbType); }
// None of these passes a holder, so the table's indexes are made right away, and the boolean
// answer is dropped.
void CreateTableBauteil(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableBauteil, dbType); }
void CreateTableBauteiladr(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableBauteiladr, dbType);
}
void CreateTableBauteilkiste(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableBauteilkiste, dbType);
}
void CreateTableBauteilverwandt(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableBauteilverwandt, dbType);
}
void CreateTableBauteilvariante(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableBauteilvariante, dbType);
}
void CreateTableBauteilbewegung(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableBauteilbewegung, dbType);
}
void CreateTableBestellen(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableBestellen, dbType); }
void CreateTableBestellproj(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableBestellproj, dbType);
}
void CreateTableGehause(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableGehause, dbType); }
void CreateTableVerpackung(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableVerpackung, dbType);
}
void CreateTableFoto(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableFoto, dbType); }
void CreateTableKiste(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableKiste, dbType); }
void CreateTableTree_typ(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableTree_typ, dbType); }
void CreateTableParam(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableParam, dbType); }
void CreateTableRecht(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableRecht, dbType); }
void CreateTableDoku(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableDoku, dbType); }
void CreateTableProjekt(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableProjekt, dbType); }
void CreateTableProjektpos(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableProjektpos, dbType);
}
void CreateTableProjektbom(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableProjektbom, dbType);
}
void CreateTableProjektversion(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableProjektversion, dbType);
}
void CreateTableProjektdoku(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableProjektdoku, dbType);
}
void CreateTableProjekteinzel(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableProjekteinzel, dbType);
}
void CreateTableHistorie(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableHistorie, dbType); }
void CreateTableOpl(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableOpl, dbType); }
void CreateTableWissen(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableWissen, dbType); }
void CreateTableTranslate(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableTranslate, dbType); }
void CreateTableKosten(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableKosten, dbType); }
void CreateTableKostenpos(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableKostenpos, dbType); }
void CreateTableStoreuser(TZQuery& query, TDbType dbType) { CreateTableFromDefinition(query, TableStoreuser, dbType); }
void CreateTableStoreteile(TZQuery& query, TDbType dbType) {
    CreateTableFromDefinition(query, TableStoreteile, dbType);
}

namespace {

// Firebird has no automatic numbering; a generator and a trigger give each
// new row without an ID the next number.
void CreateMp3IdGenerator(TZQuery& query) {
    // The generator has to exist before the trigger that calls GEN_ID on it is created.
    Exec(query, "CREATE GENERATOR MP3_ID_GEN;");
    // SET TERM switches the terminator to ^ so the semicolon inside the trigger body does not end
    // CREATE TRIGGER early, then switches it back; a row inserted with ID NULL or 0 takes
    // GEN_ID(MP3_ID_GEN, 1), the generator's value after adding 1.
    std::vector<std::string> trigger = {
        "SET TERM ^ ;",
        "CREATE TRIGGER MP3_ID_SET FOR MP3 BEFORE INSERT AS",
        "BEGIN",
        "  IF ((NEW.ID IS NULL) OR (NEW.ID = 0)) THEN",
        "    NEW.ID = GEN_ID(MP3_ID_GEN, 1);",
        "END^",
        "SET TERM ; ^",
    };
    // SetLines replaces whatever the generator statement left in query.SQL.
    SetLines(query.SQL, std::move(trigger));
    ExecQuery(query);
}

}  // namespace

void CreateTableMp3(TZConnection* connection, TDbType dbType, DeferredIndexes* deferred) {
    // The local query lives only for this call and is destroyed on return, also when a statement
    // raises.
    TZQuery query(connection);
    // Because of the short-circuit, the generator and trigger are added only when the table was
    // created, so a refused translation never leaves a trigger behind.
    if (CreateTableFromDefinition(query, TableMp3, dbType, deferred) && dbType == dbtFirebird)
        CreateMp3IdGenerator(query);
}

}  // namespace tunox
