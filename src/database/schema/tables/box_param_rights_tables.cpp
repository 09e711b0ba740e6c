// Storage boxes, tree types, parameters (schema version and backup status among them) and users with their rights.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Holds four table definitions as constant data: for each table, an array of CREATE TABLE lines
// and an array of index calls, tied together under the table name by the exported TableKiste,
// TableTree_typ, TableParam and TableRecht objects. The arrays sit in an unnamed namespace, so
// code in other files reaches them only through those four objects. Their spans refer to arrays of
// static storage duration, which outlive every caller. IF NOT EXISTS in each first line lets a
// second build pass over a table that already exists.
constexpr std::string_view kKisteLines[] = {
    "CREATE TABLE IF NOT EXISTS kiste (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "ID_ID INTEGER,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "Nummer INTEGER,",
    "Status INTEGER,",
    "StatusP INTEGER,",
    "PosX INTEGER,",
    "PosY INTEGER,",
    "Lagerort VARCHAR(100),",
    "Groesse VARCHAR(100),",
    "MaxBauteile INTEGER,",
    "Bemerkung TEXT,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Barcode VARCHAR(30),",
    "Typ VARCHAR(200),",
    "TecData JSON,",
    "ParEtikett VARCHAR(150),",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Marked unique, so two kiste rows may not share the same Bezeichnung.
constexpr IndexCall kKisteIndexes[] = {
    {"Bezeichnung", true},
};

constexpr std::string_view kTree_typLines[] = {
    "CREATE TABLE IF NOT EXISTS tree_typ (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "BarFormat VARCHAR(40),",
    "Bemerkung TEXT,",
    "VLibrary VARCHAR(70),",
    "VInfo VARCHAR(255),",
    "VBezKurz VARCHAR(70),",
    "VTecData VARCHAR(100),",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// The single-column ID_ID index is made first. The unique pair then allows the same Bezeichnung
// under different ID_ID values, such as (5,'A') and (6,'A'), but rejects a second (5,'A').
constexpr IndexCall kTree_typIndexes[] = {
    {"ID_ID", false},
    {"ID_ID,Bezeichnung", true},
};

constexpr std::string_view kParamLines[] = {
    "CREATE TABLE IF NOT EXISTS param (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ParNr INTEGER ,",
    "ParName VARCHAR(40),",
    "Land VARCHAR(5),",
    "ValInt INTEGER,",
    "ValFloat DOUBLE,",
    "ValText VARCHAR(250),",
    "ValMemo TEXT,",
    "Bemerkung TEXT,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Not unique: WriteVersionRow in the schema builder keeps to one ParNr 1 row by editing the first
// match, not by relying on this index.
constexpr IndexCall kParamIndexes[] = {
    {"ParNr", false},
};

// Rows inserted without Status get 1, and rows inserted without Aktiv get 0, from the column
// defaults.
constexpr std::string_view kRechtLines[] = {
    "CREATE TABLE IF NOT EXISTS recht (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Adr_ID INTEGER,",
    "AdrK_ID INTEGER,",
    "Foto_ID INTEGER,",
    "UserName VARCHAR(100),",
    "ComputerName VARCHAR(100),",
    "GruppeName VARCHAR(100),",
    "Passwort VARCHAR(50),",
    "Status INTEGER DEFAULT 1,",
    "Aktiv INTEGER DEFAULT 0,",
    "Rechte JSON,",
    "StartAnsicht INTEGER,",
    "Beschreibung TEXT,",
    "EMail VARCHAR(50),",
    "Telefon VARCHAR(50),",
    "Mobil VARCHAR(50),",
    "TecData JSON,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Three separate non-unique indexes, so nothing here stops two recht rows from having the same
// UserName, ComputerName or GruppeName.
constexpr IndexCall kRechtIndexes[] = {
    {"UserName", false},
    {"ComputerName", false},
    {"GruppeName", false},
};

}  // namespace

const TableDefinition TableKiste{"kiste", kKisteLines, kKisteIndexes};
const TableDefinition TableTree_typ{"tree_typ", kTree_typLines, kTree_typIndexes};
const TableDefinition TableParam{"param", kParamLines, kParamIndexes};
const TableDefinition TableRecht{"recht", kRechtLines, kRechtIndexes};

}  // namespace tunox
