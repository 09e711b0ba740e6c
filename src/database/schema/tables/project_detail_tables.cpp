// Versions, documents and single items of a project.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Defines projektversion, projektdoku and projekteinzel as constant data: for each table, a list
// of CREATE TABLE lines and a list of index calls, joined in a TableDefinition exported at the
// end. All three tables carry a Projekt_ID column, but only projektversion and projekteinzel index
// it; projektdoku passes {} and gets no index calls. Apart from ID, the only NOT NULL column is
// Bezeichnung, in projektversion and projektdoku.
constexpr std::string_view kProjektversionLines[] = {
    "CREATE TABLE IF NOT EXISTS projektversion (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Projekt_ID INTEGER,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "Datum DATE,",
    "Version VARCHAR(30),",
    "Revision VARCHAR(30),",
    "Status INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "Beschreibung TEXT,",
    "Bearbeiter VARCHAR(50),",
    "Pruefer VARCHAR(50),",
    "PrueferD DATE,",
    "Freigeber VARCHAR(50),",
    "FreigeberD DATE,",
    "MengeFertig DOUBLE,",
    "MengeOffen DOUBLE,",
    "VPreis DOUBLE,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Auftrag VARCHAR(50),",
    "Termin DATE,",
    "SNr VARCHAR(40),",
    "ArtikelNr VARCHAR(40),",
    "ArtikelNr2 VARCHAR(40),",
    "Barcode VARCHAR(30),",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "Kennz INTEGER,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// A single non-unique index on Projekt_ID, so many version rows can share one project and be found
// through it.
constexpr IndexCall kProjektversionIndexes[] = {
    {"Projekt_ID", false},
};

// Bezeichnung is NOT NULL here, so an insert without it fails. Projekt_ID, ProjektVersion_ID and
// Doku_ID are all optional.
constexpr std::string_view kProjektdokuLines[] = {
    "CREATE TABLE IF NOT EXISTS projektdoku (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID_Version INTEGER,",
    "Projekt_ID INTEGER,",
    "ProjektVersion_ID INTEGER,",
    "Doku_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "KurzBez VARCHAR(30),",
    "Thema VARCHAR(200),",
    "Status INTEGER,",
    "Datum DATE,",
    "Version VARCHAR(30),",
    "Revision VARCHAR(30),",
    "Bearbeiter VARCHAR(50),",
    "Handbuch VARCHAR(250),",
    "HandbuchPDF VARCHAR(250),",
    "Bemerkung TEXT,",
    "Info VARCHAR(255),",
    "QuelleDoku INTEGER,",
    "Nr INTEGER,",
    "AutoNr INTEGER,",
    "Kennz INTEGER,",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};

// Bezeichnung is nullable here, unlike in the other two tables of this file, so a row may be
// stored with IDs and quantities alone.
constexpr std::string_view kProjekteinzelLines[] = {
    "CREATE TABLE IF NOT EXISTS projekteinzel (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Projekt_ID INTEGER,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "Kiste_ID INTEGER,",
    "Adr_ID INTEGER,",
    "AdrK_ID INTEGER,",
    "Kosten_ID INTEGER,",
    "KostenPos_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Status INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "Bemerkung TEXT,",
    "Service TEXT,",
    "ServiceD DATE,",
    "Menge DOUBLE,",
    "EPreis DOUBLE,",
    "Rabatt DOUBLE,",
    "GPreis DOUBLE,",
    "Variante VARCHAR(250),",
    "ArtikelNr VARCHAR(40),",
    "Barcode VARCHAR(30),",
    "SNr VARCHAR(40),",
    "GNr VARCHAR(40),",
    "FDatum DATE,",
    "FVersion VARCHAR(30),",
    "Bearbeiter VARCHAR(50),",
    "BearbeiterD DATE,",
    "Pruefer VARCHAR(50),",
    "PrueferD DATE,",
    "DLief DATE,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Kennz INTEGER,",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "TecData JSON,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Seven non-unique single-column indexes on ID columns, made in this order; Kiste_ID and Foto_ID
// are left without one.
constexpr IndexCall kProjekteinzelIndexes[] = {
    {"Projekt_ID", false}, {"Bauteil_ID", false}, {"BauteilVariante_ID", false}, {"Adr_ID", false},
    {"AdrK_ID", false},    {"Kosten_ID", false},  {"KostenPos_ID", false},
};

}  // namespace

const TableDefinition TableProjektversion{"projektversion", kProjektversionLines, kProjektversionIndexes};
// The {} yields an empty span, so no CreateIndex call follows the projektdoku table.
const TableDefinition TableProjektdoku{"projektdoku", kProjektdokuLines, {}};
const TableDefinition TableProjekteinzel{"projekteinzel", kProjekteinzelLines, kProjekteinzelIndexes};

}  // namespace tunox
