// Knowledge entries, translations, store users and their parts, and the optional mp3 table.
// Each table: its CREATE TABLE text line by line, then its index calls in
// the order in which they are made.

#include "database/schema/tables/table_definitions.h"

namespace tunox {

namespace {

// Defines wissen, translate, storeuser, storeteile and mp3 as constant data. Each table is a list
// of CREATE TABLE lines plus a list of index calls, bundled in an exported TableDefinition. Four
// of the five pass {} for their indexes, so only mp3 is followed by index calls. In CreateTables
// the mp3 table is built only when HasMp3Table is set, and it is passed query.Connection() rather
// than the query itself; the definition here exists either way.
constexpr std::string_view kWissenLines[] = {
    "CREATE TABLE IF NOT EXISTS wissen (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Foto_ID INTEGER,",
    "Bezeichnung VARCHAR(100) NOT NULL,",
    "Beschreibung TEXT,",
    "Bemerkung TEXT,",
    "Thema VARCHAR(200),",
    "Status INTEGER,",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "Info VARCHAR(255),",
    "Kennz INTEGER,",
    "Handbuch VARCHAR(250),",
    "TecData JSON,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};

// BezName is the only NOT NULL column after ID, and each language column is plain TEXT that may
// stay null.
constexpr std::string_view kTranslateLines[] = {
    "CREATE TABLE IF NOT EXISTS translate (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "SWTyp INTEGER,",
    "BezName VARCHAR(100) NOT NULL,",
    "Current TEXT,",
    "DE TEXT,",
    "DE_Waren TEXT,",
    "EN TEXT,",
    "ES TEXT,",
    "FR TEXT,",
    "IT TEXT,",
    "NL TEXT,",
    "PL TEXT,",
    "RU TEXT,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};

// ID_SERVER is NOT NULL, so every storeuser insert must supply a value for it.
constexpr std::string_view kStoreuserLines[] = {
    "CREATE TABLE IF NOT EXISTS storeuser (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_SERVER INTEGER NOT NULL,",
    "UserName VARCHAR(50),",
    "Location VARCHAR(255),",
    "Profil TEXT,",
    "Gewerblich INTEGER,",
    "Status INTEGER,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "Kennz INTEGER,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};

// ID_SERVER and StoreUser_ID are both NOT NULL, while Bauteil_ID and BauteilVariante_ID may stay
// null. Geloescht sits in the middle of the column list rather than just before AendDatum.
constexpr std::string_view kStoreteileLines[] = {
    "CREATE TABLE IF NOT EXISTS storeteile (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "ID_SERVER INTEGER NOT NULL,",
    "StoreUser_ID INTEGER NOT NULL,",
    "Bauteil_ID INTEGER,",
    "BauteilVariante_ID INTEGER,",
    "Geloescht INTEGER,",
    "Status INTEGER,",
    "SucheBiete INTEGER,",
    "Bezeichnung VARCHAR(100),",
    "BezeichnungGL VARCHAR(100),",
    "Gehause VARCHAR(100),",
    "Beschreibung TEXT,",
    "Zustand INTEGER,",
    "Hersteller VARCHAR(100),",
    "Menge DOUBLE,",
    "Preis DOUBLE,",
    "Foto BLOB,",
    "MengeMerken DOUBLE,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "Kennz INTEGER,",
    "AendDatum DATETIME",
    ");",
};

constexpr std::string_view kMp3Lines[] = {
    "CREATE TABLE IF NOT EXISTS mp3 (",
    "ID INTEGER NOT NULL PRIMARY KEY,",
    "IDGUID VARCHAR(38),",
    "IDGUIDT DOUBLE,",
    "Foto_ID INTEGER,",
    "FileSize INTEGER,",
    "FileVersion VARCHAR(20),",
    "FileBitrate INTEGER,",
    "FileDuration DOUBLE,",
    "FileTyp INTEGER,",
    "IDV2Artist VARCHAR(255),",
    "IDV2Album VARCHAR(255),",
    "IDV2Titel VARCHAR(255),",
    "IDV2Year VARCHAR(20),",
    "IDV2Genre VARCHAR(255),",
    "IDV2Track INTEGER,",
    "IDV2Comment VARCHAR(255),",
    "IDV2Encoder VARCHAR(255),",
    "IDV2Copyright VARCHAR(255),",
    "IDV2Language VARCHAR(255),",
    "IDV2Link VARCHAR(255),",
    "Bemerkung TEXT,",
    "Rating INTEGER,",
    "Handbuch VARCHAR(250),",
    "Info VARCHAR(255),",
    "Lagernr VARCHAR(40),",
    "Kennz INTEGER,",
    "Prio INTEGER,",
    "OptA INTEGER,",
    "OptB INTEGER,",
    "OptC INTEGER,",
    "Geloescht INTEGER,",
    "AendDatum DATETIME",
    ");",
};
// Seven non-unique single-column indexes, made in this order; six are on text columns, and FileTyp
// is an INTEGER.
constexpr IndexCall kMp3Indexes[] = {
    {"IDV2Artist", false},  {"IDV2Album", false}, {"IDV2Titel", false}, {"IDV2Genre", false},
    {"IDV2Comment", false}, {"Handbuch", false},  {"FileTyp", false},
};

}  // namespace

// With {} as their index lists, wissen, translate, storeuser and storeteile get no secondary index
// from this file, only their ID primary key.
const TableDefinition TableWissen{"wissen", kWissenLines, {}};
const TableDefinition TableTranslate{"translate", kTranslateLines, {}};
const TableDefinition TableStoreuser{"storeuser", kStoreuserLines, {}};
const TableDefinition TableStoreteile{"storeteile", kStoreteileLines, {}};
const TableDefinition TableMp3{"mp3", kMp3Lines, kMp3Indexes};

}  // namespace tunox
