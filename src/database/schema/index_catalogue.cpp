/*
 * Holds a fixed table of index calls, each entry a table name, a comma-separated column text and a
 * uniqueness flag, and replays them through CreateIndex in array order. The array is constexpr
 * with static storage, so its string views and the span AllIndexEntries hands out stay valid for
 * the whole run. Running it twice is governed by CreateIndex: entries whose columns are missing
 * are skipped, and each dialect either skips what the server already has, uses IF NOT EXISTS or
 * drops and re-creates.
 */
#include "database/schema/index_catalogue.h"

#include <string>

#include "database/schema/index_creation.h"

namespace tunox {

namespace {

// Multi-column entries keep their columns in one comma-separated text, which CreateIndex splits to
// check every column and IndexName joins, so {"bestellproj", "Bestellen_ID,Projekt_ID", true}
// becomes the unique index bestellproj_Bestellen_ID_Projekt_ID_IX. The bauteilvariante entry for
// BauteilVerwandt_ID has no counterpart in that table's own index calls.
constexpr IndexEntry IndexEntries[] = {
    {"adr", "ID_ID", false},
    {"adr", "Foto_ID", false},
    {"adr", "ID_ID,Bezeichnung", true},
    {"bauteil", "Bezeichnung", true},
    {"bauteil", "tree_typ_ID", false},
    {"bauteiladr", "Bauteil_ID", false},
    {"bauteiladr", "Adr_ID", false},
    {"bauteiladr", "BauteilVariante_ID", false},
    {"bauteiladr", "BestellNr", false},
    {"bauteilverwandt", "Bezeichnung", true},
    {"bauteilvariante", "Gehause_ID", false},
    {"bauteilvariante", "Bauteil_ID", false},
    {"bauteilvariante", "Adr_ID", false},
    {"bauteilvariante", "BauteilVerwandt_ID", false},
    {"bauteilvariante", "SMD_Text", false},
    {"bauteilvariante", "Barcode", false},
    {"bauteilvariante", "Bezeichnung", false},
    {"bauteilkiste", "Bauteil_ID", false},
    {"bauteilkiste", "BauteilVariante_ID", false},
    {"bauteilkiste", "Kiste_ID", false},
    {"bauteilkiste", "Kiste_ID_Old", false},
    {"bauteilkiste", "Projekt_ID", false},
    {"bauteilkiste", "Lagernr", false},
    {"bauteilbewegung", "Bauteil_ID", false},
    {"bauteilbewegung", "BauteilVariante_ID", false},
    {"bestellen", "Bauteil_ID", false},
    {"bestellen", "BauteilVariante_ID", false},
    {"bestellen", "BauteilKiste_ID", false},
    {"bestellen", "Projekt_ID", false},
    {"bestellen", "Lief1_Adr_ID", false},
    {"bestellen", "Lief1_BauteilAdr_ID", false},
    {"bestellen", "Lief2_Adr_ID", false},
    {"bestellen", "Lief2_BauteilAdr_ID", false},
    {"bestellen", "Archiv", false},
    {"bestellen", "Auftrag", false},
    {"bestellproj", "Bestellen_ID,Projekt_ID", true},
    {"gehause", "Bezeichnung", true},
    {"foto", "ID_ID", false},
    {"kiste", "Bezeichnung", true},
    {"tree_typ", "ID_ID", false},
    {"tree_typ", "ID_ID,Bezeichnung", true},
    {"param", "ParNr", false},
    {"projekt", "Bezeichnung", false},
    {"projekt", "Bauteil_ID", false},
    {"projekt", "BauteilVariante_ID", false},
    {"projekt", "Kiste_ID", false},
    {"projekt", "BKiste_ID", false},
    {"projekt", "Adr_ID", false},
    {"projektpos", "Projekt_ID", false},
    {"projektpos", "Bauteil_ID", false},
    {"projektpos", "BauteilVariante_ID", false},
    {"projektpos", "Projekt_Pos_ID", false},
    {"projektversion", "Projekt_ID", false},
    {"projektversion", "Bauteil_ID", false},
    {"projektversion", "BauteilVariante_ID", false},
    {"projekteinzel", "Projekt_ID", false},
    {"projekteinzel", "Bauteil_ID", false},
    {"projekteinzel", "BauteilVariante_ID", false},
    {"projekteinzel", "Adr_ID", false},
    {"projekteinzel", "AdrK_ID", false},
    {"projekteinzel", "Kosten_ID", false},
    {"projekteinzel", "KostenPos_ID", false},
    {"projekteinzel", "Kiste_ID", false},
    {"kosten", "Projekt_ID", false},
    {"kosten", "Adr_ID", false},
    {"kosten", "AdrK_ID", false},
    {"kosten", "Projekt_ID,Bezeichnung", true},
    {"kostenpos", "Projekt_ID", false},
    {"kostenpos", "Kosten_ID", false},
    {"kostenpos", "ProjektPos_ID", false},
    {"kostenpos", "Bauteil_ID", false},
    {"kostenpos", "BauteilVariante_ID", false},
    {"projektdoku", "Projekt_ID", false},
    {"projektdoku", "ProjektVersion_ID", false},
    {"projektdoku", "Doku_ID", false},
    {"projektdoku", "Bauteil_ID", false},
    {"projektdoku", "BauteilVariante_ID", false},
    {"historie", "Projekt_ID", false},
    {"historie", "ProjektPos_ID", false},
    {"historie", "Projekteinzel_ID", false},
    {"historie", "Kosten_ID", false},
    {"historie", "Adr_ID", false},
    {"historie", "AdrK_ID", false},
};

}  // namespace

// The span views the static array directly; no entry is copied.
std::span<const IndexEntry> AllIndexEntries() { return IndexEntries; }

void CreateAllIndexes(TZQuery& query, TDbType dbType) {
    // The string_view fields are turned into std::string because CreateIndex takes string
    // references; a failing statement raises out of the loop, so later entries are not made while
    // earlier ones stay.
    for (const IndexEntry& entry : IndexEntries)
        CreateIndex(query, std::string(entry.Table), std::string(entry.Columns), dbType, entry.Unique);
}

}  // namespace tunox
