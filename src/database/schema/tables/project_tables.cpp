// Projects, their positions and their bill-of-materials lines.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Defines projekt, projektpos and projektbom as constant data. Each table is a list of CREATE
// TABLE lines plus a list of index calls, bundled into an exported TableDefinition. projektpos and
// projektbom both require a Projekt_ID and index it, so the rows of one project can be looked up
// through that column. Every index call in this file is non-unique.
constexpr std::string_view kProjektLines[] = {
    "CREATE TABLE IF NOT EXISTS projekt (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID INTEGER,",
    "ID_ID_Version INTEGER,",
    "ProjektVersion_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "Kiste_ID INTEGER,",
    "BKiste_ID INTEGER,",
    "Adr_ID INTEGER,",
    "Typ INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL ,",
    "Beschreibung TEXT,",
    "Kennz INTEGER,",
    "MengeFertig INTEGER,",
    "MengeOffen INTEGER,",
    "VPreis DOUBLE,",
    "Termin DATE,",
    "Status INTEGER DEFAULT 0,",
    "BKisteStatus INTEGER,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "Wartung DATE,",
    "Intervall VARCHAR(40),",
    "Auftrag VARCHAR(50),",
    "SNr VARCHAR(40),",
    "VersionTyp INTEGER,",
    "Variante VARCHAR(200),",
    "TecData JSON,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Not unique: two projekt rows may carry the same Bezeichnung, unlike kiste, gehause or
// verpackung. The other five indexes are on ID columns.
constexpr IndexCall kProjektIndexes[] = {
    {"Bezeichnung", false}, {"Bauteil_ID", false}, {"BauteilVariante_ID", false},
    {"Kiste_ID", false},    {"BKiste_ID", false},  {"Adr_ID", false},
};

// Projekt_ID is NOT NULL, and Verwandt is NOT NULL DEFAULT 1, so an insert that omits Verwandt
// stores 1, while one that writes null to it fails.
constexpr std::string_view kProjektposLines[] = {
    "CREATE TABLE IF NOT EXISTS projektpos (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID INTEGER,",
    "ID_ID_Version INTEGER,",
    "ProjektVersion_ID INTEGER,",
    "Projekt_ID INTEGER NOT NULL,",
    "ProjektBom_ID INTEGER,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "Projekt_Pos_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Geloescht INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "ArtikelNr VARCHAR(40),",
    "Bemerkung TEXT,",
    "Symbol VARCHAR(50),",
    "Wert VARCHAR(50),",
    "Gehause VARCHAR(50),",
    "Menge DOUBLE,",
    "EPreis DOUBLE,",
    "Rabatt DOUBLE,",
    "GPreis DOUBLE,",
    "Art INTEGER,",
    "Kennz INTEGER,",
    "Variante VARCHAR(50),",
    "PosX DOUBLE,",
    "PosY DOUBLE,",
    "PosZ DOUBLE,",
    "PosR DOUBLE,",
    "Top INTEGER,",
    "SMD INTEGER,",
    "Verwandt INTEGER NOT NULL DEFAULT 1,",
    "Status INTEGER,",
    "Barcode VARCHAR(30),",
    "SNr VARCHAR(40),",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Termin DATE,",
    "Druck INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Only Projekt_ID is indexed; ProjektBom_ID and Projekt_Pos_ID get no index call.
constexpr IndexCall kProjektposIndexes[] = {
    {"Projekt_ID", false},
};

// Projekt_ID is NOT NULL, so each bill-of-materials line must name its project; Menge and the
// price columns are DOUBLE.
constexpr std::string_view kProjektbomLines[] = {
    "CREATE TABLE IF NOT EXISTS projektbom (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Projekt_ID INTEGER NOT NULL,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "Bemerkung TEXT,",
    "Menge DOUBLE,",
    "EPreis DOUBLE,",
    "Rabatt DOUBLE,",
    "GPreis DOUBLE,",
    "Status INTEGER,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Druck INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Three non-unique indexes, on Projekt_ID, Bauteil_ID and BauteilVariante_ID, made in this order.
constexpr IndexCall kProjektbomIndexes[] = {
    {"Projekt_ID", false},
    {"Bauteil_ID", false},
    {"BauteilVariante_ID", false},
};

}  // namespace

// In projekt, Status defaults to 0, and MengeFertig and MengeOffen are INTEGER here but DOUBLE in
// projektversion.
const TableDefinition TableProjekt{"projekt", kProjektLines, kProjektIndexes};
const TableDefinition TableProjektpos{"projektpos", kProjektposLines, kProjektposIndexes};
const TableDefinition TableProjektbom{"projektbom", kProjektbomLines, kProjektbomIndexes};

}  // namespace tunox
