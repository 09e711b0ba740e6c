// Stock of component variants in storage boxes, and the movements of that stock.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Defines bauteilkiste and bauteilbewegung as constant data: each table's CREATE TABLE lines and
// its index calls, bundled into an exported TableDefinition. Both tables require Bauteil_ID and
// BauteilVariante_ID and index those two columns, so stock rows and their movements can be looked
// up by the same pair of IDs.
constexpr std::string_view kBauteilkisteLines[] = {
    "CREATE TABLE IF NOT EXISTS bauteilkiste (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bauteil_ID INTEGER NOT NULL,",
    "BauteilVariante_ID INTEGER NOT NULL,",
    "Kiste_ID INTEGER,",
    "Kiste_ID_Old INTEGER,",
    "Verpackung_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Projekt_ID INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "Menge DOUBLE,",
    "MengeRes DOUBLE,",
    "MengeV DOUBLE,",
    "MengeMin DOUBLE,",
    "Status INTEGER NOT NULL DEFAULT 0,",
    "Einzel INTEGER DEFAULT 0,",
    "ReserviertD DATE,",
    "Haltbar DATE,",
    "Lagernr VARCHAR(40),",
    "LagerPosX INTEGER,",
    "LagerPosY INTEGER,",
    "LagerPosZ INTEGER,",
    "BWare INTEGER,",
    "Bemerkung TEXT,",
    "Handbuch VARCHAR(250),",
    "Kennz INTEGER,",
    "Info VARCHAR(255),",
    "Gewicht DOUBLE,",
    "Barcode VARCHAR(30),",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Kiste_ID comes first among four non-unique indexes. Status is NOT NULL DEFAULT 0, so an insert
// that omits it stores 0.
constexpr IndexCall kBauteilkisteIndexes[] = {
    {"Kiste_ID", false},
    {"Bauteil_ID", false},
    {"BauteilVariante_ID", false},
    {"Lagernr", false},
};

// BauteilKiste_ID, Bestellen_ID and Projekt_ID are nullable, so a movement row need not carry any
// of them; only the two Bauteil IDs are required.
constexpr std::string_view kBauteilbewegungLines[] = {
    "CREATE TABLE IF NOT EXISTS bauteilbewegung (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bauteil_ID INTEGER NOT NULL,",
    "BauteilVariante_ID INTEGER NOT NULL,",
    "BauteilKiste_ID INTEGER,",
    "Bestellen_ID INTEGER,",
    "Projekt_ID INTEGER,",
    "ProjektPos_ID INTEGER,",
    "UserName VARCHAR(50),",
    "ComputerName VARCHAR(50),",
    "Grund VARCHAR(200),",
    "Auftrag VARCHAR(50),",
    "Fracht VARCHAR(50),",
    "PMMenge DOUBLE,",
    "Menge DOUBLE,",
    "EPreis DOUBLE,",
    "Datum DATETIME,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Only the two required ID columns are indexed; the nullable ID columns get no index call.
constexpr IndexCall kBauteilbewegungIndexes[] = {
    {"Bauteil_ID", false},
    {"BauteilVariante_ID", false},
};

}  // namespace

const TableDefinition TableBauteilkiste{"bauteilkiste", kBauteilkisteLines, kBauteilkisteIndexes};
const TableDefinition TableBauteilbewegung{"bauteilbewegung", kBauteilbewegungLines, kBauteilbewegungIndexes};

}  // namespace tunox
