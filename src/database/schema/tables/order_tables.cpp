// Orders of components and the link of an order with a project.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Defines bestellen and bestellproj as constant data: the CREATE TABLE text of each split into
// lines, plus the index calls made after it, bundled into exported TableDefinition objects.
// bestellproj ties one bestellen row to one projekt row through two NOT NULL ID columns, and its
// unique index keeps that pair from repeating. Both tables carry the shared ID, IDGUID, IDGUIDT
// and AendDatum columns first and last, as every table in the schema does.
constexpr std::string_view kBestellenLines[] = {
    "CREATE TABLE IF NOT EXISTS bestellen (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "BauteilKiste_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Projekt_ID INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "Auftrag VARCHAR(50),",
    "Fracht VARCHAR(50),",
    "RechNr VARCHAR(50),",
    "BestellNr VARCHAR(50),",
    "SendungNr VARCHAR(50),",
    "Menge DOUBLE,",
    "Status INTEGER DEFAULT 0,",
    "SDatum DATE,",
    "Termin1 DATE,",
    "Termin2 DATE,",
    "Archiv INTEGER,",
    "Bemerkung TEXT,",
    "Handbuch VARCHAR(250),",
    "Handbuch2 VARCHAR(250),",
    "Info VARCHAR(255),",
    "UseLief12 INTEGER DEFAULT 0,",
    "Lief_MengeVPE DOUBLE,",
    "Lief_MengeVPESum DOUBLE,",
    "Lager_MengeVPESum DOUBLE,",
    "Lief1_Adr_ID INTEGER,",
    "Lief1_BauteilAdr_ID INTEGER,",
    "Lief1_BestellNr VARCHAR(50),",
    "Lief1_MengeVPE DOUBLE,",
    "Lief1_EPreis DOUBLE,",
    "Lief1_Rabatt DOUBLE,",
    "Lief1_GPreis DOUBLE,",
    "Lief2_Adr_ID INTEGER,",
    "Lief2_BauteilAdr_ID INTEGER,",
    "Lief2_BestellNr VARCHAR(50),",
    "Lief2_MengeVPE DOUBLE,",
    "Lief2_EPreis DOUBLE,",
    "Lief2_Rabatt DOUBLE,",
    "Lief2_GPreis DOUBLE,",
    "Spedition_Adr_ID INTEGER,",
    "TerminLief DATE,",
    "Kennz INTEGER,",
    "Prio INTEGER,",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "TecData JSON,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Four single-column non-unique indexes. Lief1_Adr_ID and Lief2_Adr_ID are indexed separately, so
// a lookup by either column has its own index.
constexpr IndexCall kBestellenIndexes[] = {
    {"Lief1_Adr_ID", false},
    {"Lief2_Adr_ID", false},
    {"Archiv", false},
    {"Auftrag", false},
};

// Bestellen_ID and Projekt_ID are both NOT NULL, so a link row cannot leave either side empty;
// Status defaults to 0.
constexpr std::string_view kBestellprojLines[] = {
    "CREATE TABLE IF NOT EXISTS bestellproj (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bestellen_ID INTEGER NOT NULL,",
    "Projekt_ID INTEGER NOT NULL,",
    "Foto_ID INTEGER,",
    "Menge DOUBLE,",
    "Prio INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "Auftrag VARCHAR(50),",
    "Fracht VARCHAR(50),",
    "BestellNr VARCHAR(50),",
    "Bemerkung TEXT,",
    "TerminLief DATE,",
    "Status INTEGER DEFAULT 0,",
    "SDatum DATE,",
    "Termin1 DATE,",
    "Termin2 DATE,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Spedition_Adr_ID INTEGER,",
    "SendungNr VARCHAR(50),",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Unique over the pair: (3,7) and (3,8) may both exist, but a second (3,7) is rejected, so each
// order is linked to a given project at most once.
constexpr IndexCall kBestellprojIndexes[] = {
    {"Bestellen_ID,Projekt_ID", true},
};

}  // namespace

// In bestellen, Status and UseLief12 default to 0 for rows inserted without them.
const TableDefinition TableBestellen{"bestellen", kBestellenLines, kBestellenIndexes};
const TableDefinition TableBestellproj{"bestellproj", kBestellprojLines, kBestellprojIndexes};

}  // namespace tunox
