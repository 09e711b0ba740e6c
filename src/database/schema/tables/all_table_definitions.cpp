// The creation order of the tables: the schema builder walks this list.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Lists every table definition in the order the tables are created and hands that list out through
// AllTableDefinitions; the order matches the sequence of CreateTable calls in CreateTables, adr
// first and storeteile last.
constexpr const TableDefinition* kCreationOrder[] = {
    &TableAdr,
    &TableBauteil,
    &TableBauteiladr,
    &TableBauteilkiste,
    &TableBauteilverwandt,
    &TableBauteilvariante,
    &TableBauteilbewegung,
    &TableBestellen,
    &TableBestellproj,
    &TableGehause,
    &TableVerpackung,
    &TableFoto,
    &TableKiste,
    &TableTree_typ,
    &TableParam,
    &TableRecht,
    &TableDoku,
    &TableProjekt,
    &TableProjektpos,
    &TableProjektbom,
    &TableProjektversion,
    &TableProjektdoku,
    &TableProjekteinzel,
    &TableHistorie,
    &TableOpl,
    &TableWissen,
    &TableTranslate,
    &TableKosten,
    &TableKostenpos,
    &TableMp3,
    &TableStoreuser,
    &TableStoreteile,
};

}  // namespace

// Returns a view over the static array of pointers, so callers read the definitions in place. mp3
// always appears in this list, while CreateTables builds it only when HasMp3Table is set.
std::span<const TableDefinition* const> AllTableDefinitions() { return kCreationOrder; }

}  // namespace tunox
