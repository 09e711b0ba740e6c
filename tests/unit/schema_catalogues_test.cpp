// The fixed data of the schema build: the foreign-key list, the index list
// for an existing schema, and the names that index and key statements use.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "database/schema/foreign_key_catalogue.h"
#include "database/schema/foreign_key_creation.h"
#include "database/schema/index_catalogue.h"
#include "database/schema/index_creation.h"
#include "database/schema/tables/table_definitions.h"

namespace tunox {
namespace {

// Column names of every table, read from the definitions' column lines.
std::map<std::string, std::set<std::string>> ColumnsByTable() {
    // Maps table name to column names; each table appears even if it has no column lines.
    std::map<std::string, std::set<std::string>> columns;
    for (const TableDefinition* table : AllTableDefinitions()) {
        auto& names = columns[std::string(table->Name)];
        // The first and last lines of each definition are the opening statement line and the
        // closing one, so only the lines between them are read.
        for (std::size_t i = 1; i + 1 < table->Lines.size(); ++i) {
            const std::string_view line = table->Lines[i];
            // A column name runs up to the first blank of its line.
            names.insert(std::string(line.substr(0, line.find(' '))));
        }
    }
    return columns;
}

// Every key must name an existing table and column, and must reference a table that has ID.
TEST(ForeignKeyCatalogue, NinetyThreeKeysOnExistingColumnsWithTheirActions) {
    const auto columns = ColumnsByTable();
    const auto keys = FixedForeignKeys();
    ASSERT_EQ(keys.size(), 93u);
    std::map<TDbForeignKey, int> onUpdate, onDelete;
    for (const ForeignKeyEntry& key : keys) {
        const std::string table(key.Table), refTable(key.RefTable);
        ASSERT_TRUE(columns.count(table)) << table;
        ASSERT_TRUE(columns.count(refTable)) << refTable;
        EXPECT_TRUE(columns.at(table).count(std::string(key.Column))) << table << "." << key.Column;
        EXPECT_TRUE(columns.at(refTable).count("ID")) << refTable;
        ++onUpdate[key.OnUpdate];
        ++onDelete[key.OnDelete];
    }
    // Both tallies sum to 93, so changing any key's action changes one of these maps.
    EXPECT_EQ(onUpdate, (std::map<TDbForeignKey, int>{{dbfkRestrict, 89}, {dbfkCascade, 4}}));
    EXPECT_EQ(onDelete, (std::map<TDbForeignKey, int>{{dbfkRestrict, 30}, {dbfkSetNull, 34}, {dbfkCascade, 29}}));

    // Spot checks: first, last, and the four ON UPDATE CASCADE keys.
    EXPECT_EQ(keys[0].Table, "foto");
    EXPECT_EQ(keys[0].Column, "ID_ID");
    EXPECT_EQ(keys[0].OnDelete, dbfkCascade);
    EXPECT_EQ(keys[92].Table, "storeteile");
    EXPECT_EQ(keys[92].Column, "StoreUser_ID");
    EXPECT_EQ(keys[92].RefTable, "storeuser");
    // Together these are the four ON UPDATE CASCADE keys counted above, and each also cascades on
    // delete.
    for (std::size_t i : {5u, 6u, 90u, 91u}) {
        EXPECT_EQ(keys[i].OnUpdate, dbfkCascade) << i;
        EXPECT_EQ(keys[i].OnDelete, dbfkCascade) << i;
    }
    EXPECT_EQ(keys[5].Column, "ID_ID_Version");
    EXPECT_EQ(keys[91].Column, "Projekt_ID");
}

// Each listed column must exist in its table.
TEST(IndexCatalogue, EightyThreeEntriesOnExistingColumns) {
    const auto columns = ColumnsByTable();
    const auto entries = AllIndexEntries();
    ASSERT_EQ(entries.size(), 83u);
    std::set<std::string> tables;
    std::set<std::string> unique;
    for (const IndexEntry& entry : entries) {
        const std::string table(entry.Table);
        tables.insert(table);
        ASSERT_TRUE(columns.count(table)) << table;
        std::string text(entry.Columns);
        // Splits the column list at commas; a piece with blanks around it would fail the column
        // check.
        for (std::size_t start = 0;;) {
            const auto comma = text.find(',', start);
            // For the last piece, npos as the length takes the rest of the text.
            const std::string column = text.substr(start, comma == std::string::npos ? comma : comma - start);
            EXPECT_TRUE(columns.at(table).count(column)) << table << "." << column;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // Keyed "table:columns" so two unique entries on the same table stay apart.
        if (entry.Unique) unique.insert(table + ":" + text);
    }
    // Tables that have no index entry at all.
    for (const char* absent : {"verpackung", "recht", "projektbom", "mp3"}) EXPECT_FALSE(tables.count(absent));
    EXPECT_EQ(unique,
              (std::set<std::string>{"adr:ID_ID,Bezeichnung", "bauteil:Bezeichnung", "bauteilverwandt:Bezeichnung",
                                     "bestellproj:Bestellen_ID,Projekt_ID", "gehause:Bezeichnung", "kiste:Bezeichnung",
                                     "tree_typ:ID_ID,Bezeichnung", "kosten:Projekt_ID,Bezeichnung"}));
    EXPECT_EQ(entries[0].Table, "adr");
    EXPECT_EQ(entries[82].Table, "historie");
    EXPECT_EQ(entries[82].Columns, "AdrK_ID");
}

// IndexName drops blanks after commas and quote marks, turns other blanks into "_", and joins
// table and columns with "_" before "_IX".
TEST(IndexNames, TableColumnsAndSuffix) {
    struct Case {
        const char* table;
        const char* fields;
        const char* name;
    };
    for (const Case& c : {
             Case{"adr", "ID_ID,Bezeichnung", "adr_ID_ID_Bezeichnung_IX"},
             Case{"adr", "ID_ID, Bezeichnung", "adr_ID_ID_Bezeichnung_IX"},
             Case{"bauteil", "Bezeichnung", "bauteil_Bezeichnung_IX"},
             Case{"t", "\"a\",b", "t_a_b_IX"},
             Case{"my table", "a", "my_table_a_IX"},
         })
        EXPECT_EQ(IndexName(c.table, c.fields), c.name) << c.table << " " << c.fields;
}

TEST(ForeignKeyTexts, ActionNamesAndClauses) {
    struct Case {
        int ordinal;
        const char* name;
    };
    // Ordinals 1 to 5 name actions. 0, which is dbfkNone, and the out-of-range 6 and -1 give no
    // name.
    for (const Case& c : {Case{0, ""}, Case{1, "NO ACTION"}, Case{2, "RESTRICT"}, Case{3, "SET NULL"},
                          Case{4, "SET DEFAULT"}, Case{5, "CASCADE"}, Case{6, ""}, Case{-1, ""}}) {
        const auto action = static_cast<TDbForeignKey>(c.ordinal);
        EXPECT_EQ(ForeignKeyActionName(action), c.name) << c.ordinal;
        const std::string name = c.name;
        // Each clause starts with a blank so it can be appended directly; an empty name gives no
        // clause.
        EXPECT_EQ(OnUpdateText(action), name.empty() ? "" : " OnUpdate=" + name) << c.ordinal;
        EXPECT_EQ(OnDeleteText(action), name.empty() ? "" : " OnDelete=" + name) << c.ordinal;
    }
    EXPECT_EQ(dbfkNone, 0);
    EXPECT_EQ(dbfkCascade, 5);
    // Key names are table, column and "_fkey", joined by underscores.
    EXPECT_EQ(ForeignKeyName("foto", "ID_ID"), "foto_ID_ID_fkey");
    EXPECT_EQ(ForeignKeyName("bestellen", "Lief1_BauteilAdr_ID"), "bestellen_Lief1_BauteilAdr_ID_fkey");
}

}  // namespace
}  // namespace tunox
