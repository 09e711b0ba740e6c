// Documents, pictures (held as blobs), component packages and packagings.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Defines the doku, foto, gehause and verpackung tables as data: each table's CREATE TABLE text
// split into one string per line, plus the index calls made after it, joined in a TableDefinition
// exported at the end of the file. A table whose index list is written {} gets an empty span, so
// no index call follows its CREATE TABLE; doku is such a table. Every first line uses IF NOT
// EXISTS, so building the schema again leaves existing tables as they are.
constexpr std::string_view kDokuLines[] = {
    "CREATE TABLE IF NOT EXISTS doku (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID_Version INTEGER,",
    "Foto_ID INTEGER,",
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
    "DirZiel VARCHAR(250),",
    "Bemerkung TEXT,",
    "Info VARCHAR(255),",
    "Archiv INTEGER,",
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

// BildTyp is the only NOT NULL column besides ID, so a foto row can be stored with a null Bild and
// no BildDatei, but not without a type.
constexpr std::string_view kFotoLines[] = {
    "CREATE TABLE IF NOT EXISTS foto (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "Tabelle VARCHAR(30),",
    "BildTyp VARCHAR(10) NOT NULL,",
    "Bild BLOB,",
    "BildDatei VARCHAR(255),",
    "PosX0 INTEGER,",
    "PosY0 INTEGER,",
    "PosX1 INTEGER,",
    "PosY1 INTEGER,",
    "PosXFak DOUBLE,",
    "PosYFak DOUBLE,",
    "PosTop INTEGER,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// ID_ID is the one indexed column, and the index is not unique, so many foto rows can share one
// ID_ID value.
constexpr IndexCall kFotoIndexes[] = {
    {"ID_ID", false},
};

constexpr std::string_view kGehauseLines[] = {
    "CREATE TABLE IF NOT EXISTS gehause (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "Typ VARCHAR(50),",
    "Status INTEGER DEFAULT 0,",
    "Normbez VARCHAR(50),",
    "Herstellerbez VARCHAR(50),",
    "Library VARCHAR(70),",
    "LibraryRef JSON,",
    "Library2 VARCHAR(70),",
    "LibraryRef2 JSON,",
    "Pins INTEGER,",
    "Raster DOUBLE,",
    "Gewicht DOUBLE,",
    "Bemerkung TEXT,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "SMD INTEGER,",
    "TecData JSON,",
    "VersatzX DOUBLE,",
    "VersatzY DOUBLE,",
    "VersatzZ DOUBLE,",
    "VersatzRZ DOUBLE,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Unique: a second gehause row whose Bezeichnung is already present is rejected. Status defaults
// to 0 when an insert omits it.
constexpr IndexCall kGehauseIndexes[] = {
    {"Bezeichnung", true},
};

constexpr std::string_view kVerpackungLines[] = {
    "CREATE TABLE IF NOT EXISTS verpackung (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "Art VARCHAR(100),",
    "Material VARCHAR(100),",
    "Typ VARCHAR(50),",
    "Status INTEGER DEFAULT 0,",
    "Herstellerbez VARCHAR(50),",
    "Menge INTEGER,",
    "Raster DOUBLE,",
    "Gewicht DOUBLE,",
    "Bemerkung TEXT,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "SMD INTEGER,",
    "Farbe INTEGER,",
    "TecData JSON,",
    "MasX DOUBLE,",
    "MasY DOUBLE,",
    "MasZ DOUBLE,",
    "MasD1 DOUBLE,",
    "MasD2 DOUBLE,",
    "MengeX INTEGER,",
    "MengeY INTEGER,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Same rule as gehause: Bezeichnung is unique among verpackung rows, and Status defaults to 0.
constexpr IndexCall kVerpackungIndexes[] = {
    {"Bezeichnung", true},
};

}  // namespace

// The braced {} yields an empty index span, so the doku table gets no index calls at all.
const TableDefinition TableDoku{"doku", kDokuLines, {}};
const TableDefinition TableFoto{"foto", kFotoLines, kFotoIndexes};
const TableDefinition TableGehause{"gehause", kGehauseLines, kGehauseIndexes};
const TableDefinition TableVerpackung{"verpackung", kVerpackungLines, kVerpackungIndexes};

}  // namespace tunox
