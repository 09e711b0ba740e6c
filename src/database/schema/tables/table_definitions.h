#pragma once
// The application's 32 tables, one definition each, and the order in which
// the schema builder creates them.

#include <span>

#include "database/schema/tables/table_definition.h"

namespace tunox {

extern const TableDefinition TableAdr, TableBauteil, TableBauteiladr, TableBauteilkiste, TableBauteilverwandt,
    TableBauteilvariante, TableBauteilbewegung, TableBestellen, TableBestellproj, TableGehause, TableVerpackung,
    TableFoto, TableKiste, TableTree_typ, TableParam, TableRecht, TableDoku, TableProjekt, TableProjektpos,
    TableProjektbom, TableProjektversion, TableProjektdoku, TableProjekteinzel, TableHistorie, TableOpl, TableWissen,
    TableTranslate, TableKosten, TableKostenpos, TableMp3, TableStoreuser, TableStoreteile;

// All 32 definitions in creation order (adr first, storeteile last; mp3
// between kostenpos and storeuser). This is not the catalogue's order: the
// catalogue is ordered for dropping and copying, this one for creating.
std::span<const TableDefinition* const> AllTableDefinitions();

}  // namespace tunox
