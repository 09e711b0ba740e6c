#pragma once
// The 32 tables of the application schema as data (placeholder declaration
// until the transcribed definitions arrive).

#include <span>

#include "database/tables/table_definition.h"

namespace tunox {

extern const TableDefinition TableAdr, TableBauteil, TableBauteiladr, TableBauteilkiste, TableBauteilverwandt,
    TableBauteilvariante, TableBauteilbewegung, TableBestellen, TableBestellproj, TableGehause, TableVerpackung,
    TableFoto, TableKiste, TableTree_typ, TableParam, TableRecht, TableDoku, TableProjekt, TableProjektpos,
    TableProjektbom, TableProjektversion, TableProjektdoku, TableProjekteinzel, TableHistorie, TableOpl,
    TableWissen, TableTranslate, TableKosten, TableKostenpos, TableMp3, TableStoreuser, TableStoreteile;

// All 32 definitions in the order in which CreateTables makes them.
std::span<const TableDefinition* const> AllTableDefinitions();

}  // namespace tunox
