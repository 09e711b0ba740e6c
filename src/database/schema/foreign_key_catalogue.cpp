/*
 * Lists the schema's fixed foreign keys and makes them, then adds a key to foto for every
 * catalogue table that carries Foto_ID. Each key goes through CreateForeignKey on the caller's
 * query. That call first turns zeros in the column into NULL, then adds the constraint in the form
 * the dialect accepts. All fixed keys are made before any Foto_ID key.
 */
#include "database/schema/foreign_key_catalogue.h"

#include <string>

#include "database/catalogue_queries.h"
#include "database/module_state.h"

namespace tunox {

namespace {

// Each entry reads: table, column, referenced table, then the action on update and the action on
// delete of the referenced ID. For example, {"bauteilvariante", "Adr_ID", "adr", dbfkRestrict,
// dbfkSetNull} becomes bauteilvariante_Adr_ID_fkey: an adr ID still in use cannot be changed, and
// deleting that adr row sets Adr_ID to NULL. Entries whose table and referenced table agree, such
// as ID_ID, link rows of one table to each other. Most entries restrict updates; only projekt
// ID_ID_Version, projektpos ID_ID and both bestellproj entries cascade them. Every referenced
// table must already exist with an ID column.
constexpr ForeignKeyEntry FixedKeys[] = {
    {"foto", "ID_ID", "foto", dbfkRestrict, dbfkCascade},
    {"tree_typ", "ID_ID", "tree_typ", dbfkRestrict, dbfkRestrict},
    {"adr", "ID_ID", "adr", dbfkRestrict, dbfkRestrict},
    {"kiste", "ID_ID", "kiste", dbfkRestrict, dbfkRestrict},
    {"projekt", "ID_ID", "projekt", dbfkRestrict, dbfkRestrict},
    {"projekt", "ID_ID_Version", "projekt", dbfkCascade, dbfkCascade},
    {"projektpos", "ID_ID", "projektpos", dbfkCascade, dbfkCascade},
    {"projektpos", "ID_ID_Version", "projektpos", dbfkRestrict, dbfkCascade},
    {"projektversion", "ID_ID", "projektversion", dbfkRestrict, dbfkCascade},
    {"projektdoku", "ID_ID_Version", "projektdoku", dbfkRestrict, dbfkCascade},
    {"doku", "ID_ID_Version", "doku", dbfkRestrict, dbfkCascade},
    {"bauteil", "tree_typ_ID", "tree_typ", dbfkRestrict, dbfkRestrict},
    {"bauteilvariante", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkRestrict},
    {"bauteilvariante", "Gehause_ID", "gehause", dbfkRestrict, dbfkRestrict},
    {"bauteilvariante", "Adr_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"bauteilvariante", "BauteilVerwandt_ID", "bauteilverwandt", dbfkRestrict, dbfkSetNull},
    {"bauteilvariante", "Verpackung_ID", "verpackung", dbfkRestrict, dbfkSetNull},
    {"bauteilkiste", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkCascade},
    {"bauteilkiste", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkCascade},
    {"bauteilkiste", "Kiste_ID", "kiste", dbfkRestrict, dbfkRestrict},
    {"bauteilkiste", "Kiste_ID_Old", "kiste", dbfkRestrict, dbfkRestrict},
    {"bauteilkiste", "Projekt_ID", "projekt", dbfkRestrict, dbfkSetNull},
    {"bauteilkiste", "Verpackung_ID", "verpackung", dbfkRestrict, dbfkSetNull},
    {"bauteiladr", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkCascade},
    {"bauteiladr", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkCascade},
    {"bauteiladr", "Adr_ID", "adr", dbfkRestrict, dbfkCascade},
    {"bauteiladr", "Verpackung_ID", "verpackung", dbfkRestrict, dbfkSetNull},
    {"bauteilbewegung", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkCascade},
    {"bauteilbewegung", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkCascade},
    {"bauteilbewegung", "BauteilKiste_ID", "bauteilkiste", dbfkRestrict, dbfkSetNull},
    {"bauteilbewegung", "Bestellen_ID", "bestellen", dbfkRestrict, dbfkSetNull},
    {"bauteilbewegung", "Projekt_ID", "projekt", dbfkRestrict, dbfkSetNull},
    {"bauteilbewegung", "ProjektPos_ID", "projektpos", dbfkRestrict, dbfkSetNull},
    {"projekt", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkRestrict},
    {"projekt", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkRestrict},
    {"projekt", "Kiste_ID", "kiste", dbfkRestrict, dbfkRestrict},
    {"projekt", "BKiste_ID", "kiste", dbfkRestrict, dbfkRestrict},
    {"projekt", "Adr_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"projektpos", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"projektpos", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkRestrict},
    {"projektpos", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkRestrict},
    {"projektpos", "ProjektBom_ID", "projektbom", dbfkRestrict, dbfkSetNull},
    {"historie", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"historie", "ProjektPos_ID", "projektpos", dbfkRestrict, dbfkSetNull},
    {"historie", "Projekteinzel_ID", "projekteinzel", dbfkRestrict, dbfkCascade},
    {"historie", "Kosten_ID", "kosten", dbfkRestrict, dbfkSetNull},
    {"historie", "Adr_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"historie", "AdrK_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"opl", "ID_ID", "opl", dbfkRestrict, dbfkRestrict},
    {"opl", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"opl", "ProjektPos_ID", "projektpos", dbfkRestrict, dbfkSetNull},
    {"opl", "Kosten_ID", "kosten", dbfkRestrict, dbfkSetNull},
    {"opl", "Adr_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"opl", "AdrK_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"projektversion", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"projektversion", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkSetNull},
    {"projektversion", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkSetNull},
    {"projektdoku", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"projektdoku", "ProjektVersion_ID", "projektversion", dbfkRestrict, dbfkRestrict},
    {"projektdoku", "Doku_ID", "doku", dbfkRestrict, dbfkRestrict},
    {"projektdoku", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkRestrict},
    {"projektdoku", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkRestrict},
    {"projekteinzel", "Projekt_ID", "projekt", dbfkRestrict, dbfkRestrict},
    {"projekteinzel", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkRestrict},
    {"projekteinzel", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkRestrict},
    {"projekteinzel", "Adr_ID", "adr", dbfkRestrict, dbfkRestrict},
    {"projekteinzel", "AdrK_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"projekteinzel", "Kosten_ID", "kosten", dbfkRestrict, dbfkRestrict},
    {"projekteinzel", "KostenPos_ID", "kostenpos", dbfkRestrict, dbfkRestrict},
    {"projekteinzel", "Kiste_ID", "kiste", dbfkRestrict, dbfkRestrict},
    {"projektbom", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"projektbom", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkCascade},
    {"projektbom", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkCascade},
    {"kosten", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"kosten", "Adr_ID", "adr", dbfkRestrict, dbfkRestrict},
    {"kosten", "AdrK_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"kostenpos", "Projekt_ID", "projekt", dbfkRestrict, dbfkCascade},
    {"kostenpos", "Kosten_ID", "kosten", dbfkRestrict, dbfkCascade},
    {"kostenpos", "ProjektPos_ID", "projektpos", dbfkRestrict, dbfkSetNull},
    {"kostenpos", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkRestrict},
    {"kostenpos", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkRestrict},
    {"bestellen", "Bauteil_ID", "bauteil", dbfkRestrict, dbfkSetNull},
    {"bestellen", "BauteilVariante_ID", "bauteilvariante", dbfkRestrict, dbfkSetNull},
    {"bestellen", "BauteilKiste_ID", "bauteilkiste", dbfkRestrict, dbfkSetNull},
    {"bestellen", "Projekt_ID", "projekt", dbfkRestrict, dbfkSetNull},
    {"bestellen", "Lief1_Adr_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"bestellen", "Lief1_BauteilAdr_ID", "bauteiladr", dbfkRestrict, dbfkSetNull},
    {"bestellen", "Lief2_Adr_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"bestellen", "Lief2_BauteilAdr_ID", "bauteiladr", dbfkRestrict, dbfkSetNull},
    {"bestellen", "Spedition_Adr_ID", "adr", dbfkRestrict, dbfkSetNull},
    {"bestellproj", "Bestellen_ID", "bestellen", dbfkCascade, dbfkCascade},
    {"bestellproj", "Projekt_ID", "projekt", dbfkCascade, dbfkCascade},
    {"storeteile", "StoreUser_ID", "storeuser", dbfkRestrict, dbfkCascade},
};

}  // namespace

// A view on the static array, valid for the whole run; nothing is copied.
std::span<const ForeignKeyEntry> FixedForeignKeys() { return FixedKeys; }

// Key names come from the table and the column alone. A repeated call on a built schema therefore
// depends on the existence check each dialect gets in CreateForeignKey.
void CreateForeignKeys(TZQuery& query, TDbType dbType) {
    // The referenced column is always ID. For example, the first entry yields foto_ID_ID_fkey from
    // foto.ID_ID to foto.ID, with ON UPDATE RESTRICT and ON DELETE CASCADE.
    for (const ForeignKeyEntry& key : FixedKeys)
        CreateForeignKey(query, std::string(key.Table), std::string(key.Column), std::string(key.RefTable), "ID",
                         key.OnUpdate, key.OnDelete, dbType);

    // Without the table catalogue only the fixed keys are made; InitProtocolLists is what builds
    // it.
    if (!TableList) return;
    const int count = TableList->Count();
    // Tables are taken in catalogue order, so the Foto_ID keys follow the fixed keys in that
    // order.
    for (int i = 0; i < count; ++i) {
        const std::string& table = (*TableList)[i];
        // The test is an exact, case-sensitive match.
        if (table == "foto") continue;  // the photo table refers to no photo
        // The column is looked up per table for the dialect in use, so a table without Foto_ID
        // gets neither a key nor the zero-to-NULL update. For example, a catalogue table bauteil
        // with Foto_ID would have its zero values set to NULL, then get bauteil_Foto_ID_fkey to
        // foto.ID.
        if (FieldExists(query, table, "Foto_ID", dbType))
            CreateForeignKey(query, table, "Foto_ID", "foto", "ID", dbfkRestrict, dbfkSetNull, dbType);
    }
}

}  // namespace tunox
