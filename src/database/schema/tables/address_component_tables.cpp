// Addresses (companies and persons) and components with their variants, supplier entries and groups of related parts.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// The generic CREATE text, one element per SQL line in order; CreateTableFromDefinition copies it
// into query.SQL and has it translated for the dialect before running it. Every column line ends
// in a comma except the last, and the closing parenthesis is a line of its own, so adding a column
// after AendDatum means adding a comma to that line as well.
constexpr std::string_view kAdrLines[] = {
    "CREATE TABLE IF NOT EXISTS adr (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_ID INTEGER,",
    "Foto_ID INTEGER,",
    "KontaktArt INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "Status INTEGER DEFAULT 0,",
    "Firma VARCHAR(50),",
    "Strasse VARCHAR(50),",
    "PLZ VARCHAR(15),",
    "Ort VARCHAR(50),",
    "Land VARCHAR(50),",
    "Name VARCHAR(50),",
    "Telefon VARCHAR(50),",
    "Telefon2 VARCHAR(50),",
    "Mobil VARCHAR(50),",
    "Fax VARCHAR(50),",
    "EMail VARCHAR(50),",
    "EMail2 VARCHAR(50),",
    "Skype VARCHAR(50),",
    "Facebook VARCHAR(50),",
    "Internet VARCHAR(250),",
    "KundNr VARCHAR(30),",
    "Login VARCHAR(50),",
    "Passwort VARCHAR(50),",
    "WLanSSID VARCHAR(50),",
    "WLanPasswort VARCHAR(50),",
    "UsSTID VARCHAR(25),",
    "GebDatum DATE,",
    "Bank VARCHAR(40),",
    "BLZ VARCHAR(40),",
    "Konto VARCHAR(40),",
    "SWIFT VARCHAR(40),",
    "IBAN VARCHAR(40),",
    "EPreis DOUBLE,",
    "VPreis DOUBLE,",
    "Lieferant INTEGER DEFAULT 0,",
    "Hersteller INTEGER DEFAULT 0,",
    "Kunde INTEGER DEFAULT 0,",
    "Projekt INTEGER DEFAULT 0,",
    "Spedition INTEGER DEFAULT 0,",
    "Privat INTEGER DEFAULT 0,",
    "Gesperrt INTEGER DEFAULT 0,",
    "OptZ INTEGER,",
    "OptQ INTEGER,",
    "Typ VARCHAR(200),",
    "Rabatt DOUBLE,",
    "Bewertung INTEGER,",
    "BewDatum DATE,",
    "UpdateDatum DATE,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Bemerkung TEXT,",
    "ZNummer VARCHAR(50),",
    "ZType VARCHAR(50),",
    "TecData JSON,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Index calls as column text and uniqueness, made in array order after the table; the unique pair
// lets two rows share a Bezeichnung only when their ID_ID differs.
constexpr IndexCall kAdrIndexes[] = {
    {"ID_ID", false},
    {"Foto_ID", false},
    {"ID_ID,Bezeichnung", true},
};

// tree_typ_ID is NOT NULL, so every bauteil row must carry one.
constexpr std::string_view kBauteilLines[] = {
    "CREATE TABLE IF NOT EXISTS bauteil (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "tree_typ_ID INTEGER NOT NULL,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "Beschreibung TEXT,",
    "Handbuch VARCHAR(250),",
    "Library VARCHAR(70),",
    "LibraryRef VARCHAR(70),",
    "Kennz INTEGER,",
    "Info VARCHAR(255),",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Bezeichnung is unique over the whole table: inserting a second bauteil with the same text fails.
constexpr IndexCall kBauteilIndexes[] = {
    {"Bezeichnung", true},
    {"tree_typ_ID", false},
};

// Bauteil_ID and Adr_ID are required, while BauteilVariante_ID, Verpackung_ID and Foto_ID may stay
// NULL.
constexpr std::string_view kBauteiladrLines[] = {
    "CREATE TABLE IF NOT EXISTS bauteiladr (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bauteil_ID INTEGER NOT NULL,",
    "Adr_ID INTEGER NOT NULL,",
    "BauteilVariante_ID INTEGER,",
    "Verpackung_ID INTEGER,",
    "Foto_ID INTEGER,",
    "BestellNr VARCHAR(50),",
    "EPreisM DOUBLE,",
    "MengeEP DOUBLE,",
    "EPreis DOUBLE,",
    "Rabatt DOUBLE,",
    "EPMenge INTEGER,",
    "VPEMenge DOUBLE,",
    "DivMenge DOUBLE,",
    "PackMenge DOUBLE,",
    "Bemerkung TEXT,",
    "WDatum DATE,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Verpackung_ID and Foto_ID get no index from this list.
constexpr IndexCall kBauteiladrIndexes[] = {
    {"Bauteil_ID", false},
    {"Adr_ID", false},
    {"BauteilVariante_ID", false},
    {"BestellNr", false},
};

constexpr std::string_view kBauteilverwandtLines[] = {
    "CREATE TABLE IF NOT EXISTS bauteilverwandt (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "MengeMin DOUBLE,",
    "AendDatum DATETIME",
    ");",
};
// As with bauteil, Bezeichnung is unique, so each name occurs only once.
constexpr IndexCall kBauteilverwandtIndexes[] = {
    {"Bezeichnung", true},
};

// Status and SMD are NOT NULL with DEFAULT 0, so an insert that leaves them out stores 0 rather
// than failing.
constexpr std::string_view kBauteilvarianteLines[] = {
    "CREATE TABLE IF NOT EXISTS bauteilvariante (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Bauteil_ID INTEGER NOT NULL,",
    "Gehause_ID INTEGER,",
    "Adr_ID INTEGER,",
    "BauteilVerwandt_ID INTEGER,",
    "Verpackung_ID INTEGER,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "Status INTEGER NOT NULL DEFAULT 0,",
    "ArtikelNr VARCHAR(40),",
    "ArtikelNr2 VARCHAR(40),",
    "SMD INTEGER NOT NULL DEFAULT 0,",
    "SMD_Text VARCHAR(50),",
    "Pinout VARCHAR(50),",
    "MengeBestellen DOUBLE,",
    "Einheit VARCHAR(40),",
    "EPreis DOUBLE,",
    "VPreis DOUBLE,",
    "Art INTEGER,",
    "BWare INTEGER,",
    "RoHS INTEGER,",
    "Bemerkung TEXT,",
    "Handbuch VARCHAR(250),",
    "BezKurz VARCHAR(70),",
    "Library VARCHAR(70),",
    "LibraryRef VARCHAR(70),",
    "Library2 VARCHAR(70),",
    "LibraryRef2 VARCHAR(70),",
    "VerwandtPrio INTEGER,",
    "Kennz INTEGER,",
    "Store INTEGER,",
    "StoreMenge DOUBLE,",
    "Info VARCHAR(255),",
    "Gewicht DOUBLE,",
    "Barcode VARCHAR(30),",
    "EAN VARCHAR(40),",
    "TecData JSON,",
    "ZNummer VARCHAR(50),",
    "ZHersteller VARCHAR(100),",
    "ZULand VARCHAR(50),",
    "ZURegion VARCHAR(50),",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Bezeichnung is indexed without UNIQUE here, so variants may share a name; BauteilVerwandt_ID has
// no index in this list although the index catalogue has one for it.
constexpr IndexCall kBauteilvarianteIndexes[] = {
    {"Gehause_ID", false}, {"Bauteil_ID", false}, {"Adr_ID", false},
    {"SMD_Text", false},   {"Barcode", false},    {"Bezeichnung", false},
};

}  // namespace

// Each definition pairs the table name with the arrays above, whose static storage keeps them
// valid for the whole run. The name given here is what the translation and the index step receive,
// while the CREATE text names the table on its own, so a rename must change both.
const TableDefinition TableAdr{"adr", kAdrLines, kAdrIndexes};
const TableDefinition TableBauteil{"bauteil", kBauteilLines, kBauteilIndexes};
const TableDefinition TableBauteiladr{"bauteiladr", kBauteiladrLines, kBauteiladrIndexes};
const TableDefinition TableBauteilverwandt{"bauteilverwandt", kBauteilverwandtLines, kBauteilverwandtIndexes};
const TableDefinition TableBauteilvariante{"bauteilvariante", kBauteilvarianteLines, kBauteilvarianteIndexes};

}  // namespace tunox
