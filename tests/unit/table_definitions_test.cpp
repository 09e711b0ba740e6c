// The table definitions are data that the schema builder sends as written,
// so these tests hold them to the one form the dialect translation relies on,
// and to the counts and the few irregular lines that are easy to lose.

#include "database/schema/tables/table_definitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/module_state.h"

namespace tunox {
namespace {

// A column line split into its parts: "Name TYPE[ constraints][ ],".
struct ColumnLine {
    // A view into the line passed to SplitColumnLine, valid only as long as that line is.
    std::string_view Name;
    std::string_view Type;
    std::string_view Constraints;
    // Set for a line ending in " ,", a blank written before the comma.
    bool BlankBeforeComma = false;
    bool HasComma = false;
};

// Peels an optional trailing comma, then one blank before it. The text up to the first blank is
// the name, the next word is the type, and the remainder is the constraints. "ParNr INTEGER ,"
// gives name ParNr, type INTEGER, no constraints and both flags set. A line without a blank leaves
// Type empty.
ColumnLine SplitColumnLine(std::string_view line) {
    ColumnLine column;
    if (!line.empty() && line.back() == ',') {
        column.HasComma = true;
        line.remove_suffix(1);
        if (!line.empty() && line.back() == ' ') {
            column.BlankBeforeComma = true;
            line.remove_suffix(1);
        }
    }
    const auto nameEnd = line.find(' ');
    column.Name = line.substr(0, nameEnd);
    // No blank means the whole rest is the name, and Type and Constraints stay empty.
    if (nameEnd == std::string_view::npos) return column;
    line.remove_prefix(nameEnd + 1);
    const auto typeEnd = line.find(' ');
    column.Type = line.substr(0, typeEnd);
    // With no blank after the type, Constraints stays empty. "ID INTEGER NOT NULL PRIMARY KEY,"
    // yields "NOT NULL PRIMARY KEY".
    if (typeEnd != std::string_view::npos) column.Constraints = line.substr(typeEnd + 1);
    return column;
}

// An exact, case-sensitive match against the spellings the definitions use. A varchar length
// outside the list fails just as an unknown type does.
bool IsAllowedType(std::string_view type) {
    // "Integer" is listed beside "INTEGER" because four column lines spell it so, as checked in
    // IrregularLinesStandWhereTheyBelong.
    static const std::set<std::string_view> kPlain = {"INTEGER",  "Integer", "DOUBLE", "DATE",
                                                      "DATETIME", "TEXT",    "JSON",   "BLOB"};
    static const std::set<std::string_view> kVarchar = {"VARCHAR(5)",   "VARCHAR(10)",  "VARCHAR(15)",  "VARCHAR(20)",
                                                        "VARCHAR(25)",  "VARCHAR(30)",  "VARCHAR(38)",  "VARCHAR(40)",
                                                        "VARCHAR(50)",  "VARCHAR(70)",  "VARCHAR(100)", "VARCHAR(150)",
                                                        "VARCHAR(200)", "VARCHAR(250)", "VARCHAR(255)"};
    return kPlain.count(type) > 0 || kVarchar.count(type) > 0;
}

std::vector<std::string_view> ColumnNames(const TableDefinition& table) {
    std::vector<std::string_view> names;
    // Skips Lines[0], the CREATE line, and the last line, the closing ");", so only column lines
    // are split.
    for (std::size_t i = 1; i + 1 < table.Lines.size(); ++i) names.push_back(SplitColumnLine(table.Lines[i]).Name);
    return names;
}

// Looks a table up by name over AllTableDefinitions, comparing the whole name.
const TableDefinition& FindTable(std::string_view name) {
    for (const TableDefinition* table : AllTableDefinitions())
        if (table->Name == name) return *table;
    ADD_FAILURE() << "no table " << name;
    // After recording the failure, returns the first table so that callers still get a valid
    // reference and the test runs on. This assumes the definition list is not empty.
    return *AllTableDefinitions().front();
}

// Every (table, line) pair over all tables whose line satisfies the predicate.
template <typename Predicate>
std::vector<std::string> LinesWhere(Predicate predicate) {
    // Each entry is "table: line", collected in table order and then line order, so expected
    // vectors must follow that order.
    std::vector<std::string> found;
    for (const TableDefinition* table : AllTableDefinitions())
        for (std::string_view line : table->Lines)
            if (predicate(line)) found.push_back(std::string(table->Name) + ": " + std::string(line));
    return found;
}

// The names must come in exactly this order and be 32 distinct ones. The catalogue built by
// InitTableList must hold the same set, in any order.
TEST(TableDefinitions, ThirtyTwoTablesInCreationOrderMatchingTheCatalogue) {
    const std::vector<std::string_view> expected = {"adr",
                                                    "bauteil",
                                                    "bauteiladr",
                                                    "bauteilkiste",
                                                    "bauteilverwandt",
                                                    "bauteilvariante",
                                                    "bauteilbewegung",
                                                    "bestellen",
                                                    "bestellproj",
                                                    "gehause",
                                                    "verpackung",
                                                    "foto",
                                                    "kiste",
                                                    "tree_typ",
                                                    "param",
                                                    "recht",
                                                    "doku",
                                                    "projekt",
                                                    "projektpos",
                                                    "projektbom",
                                                    "projektversion",
                                                    "projektdoku",
                                                    "projekteinzel",
                                                    "historie",
                                                    "opl",
                                                    "wissen",
                                                    "translate",
                                                    "kosten",
                                                    "kostenpos",
                                                    "mp3",
                                                    "storeuser",
                                                    "storeteile"};
    std::vector<std::string_view> actual;
    for (const TableDefinition* table : AllTableDefinitions()) actual.push_back(table->Name);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(std::set<std::string_view>(actual.begin(), actual.end()).size(), 32u);

    // InitTableList fills the module-wide TableList. Resetting it only when it was empty before
    // leaves that shared state as the test found it.
    const bool hadCatalogue = TableList != nullptr;
    InitTableList();
    std::set<std::string> catalogue;
    for (int i = 0; i < TableList->Count(); ++i) catalogue.insert((*TableList)[i]);
    if (!hadCatalogue) TableList.reset();
    EXPECT_EQ(catalogue, std::set<std::string>(actual.begin(), actual.end()));
}

// Fixed lines for every table: the CREATE line, ID first, then IDGUID and IDGUIDT, with AendDatum
// as the last column and ");" closing.
TEST(TableDefinitions, EveryTableHasTheGenericForm) {
    for (const TableDefinition* table : AllTableDefinitions()) {
        SCOPED_TRACE(std::string(table->Name));
        const auto& lines = table->Lines;
        // The six fixed lines plus at least one more. This also keeps lines[guidAt + 1] in range
        // for kiste, where it is Lines[4].
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines.front(), "CREATE TABLE IF NOT EXISTS " + std::string(table->Name) + " (");
        EXPECT_EQ(lines[1], "ID INTEGER NOT NULL PRIMARY KEY,");
        // kiste alone has ID_ID between ID and IDGUID, which shifts IDGUID by one line.
        const std::size_t guidAt = table->Name == "kiste" ? 3 : 2;
        if (table->Name == "kiste") {
            EXPECT_EQ(lines[2], "ID_ID INTEGER,");
        }
        EXPECT_EQ(lines[guidAt], "IDGUID VARCHAR(38),");
        EXPECT_EQ(lines[guidAt + 1], "IDGUIDT DOUBLE,");
        // AendDatum closes the column list, so it carries no comma.
        EXPECT_EQ(lines[lines.size() - 2], "AendDatum DATETIME");
        EXPECT_EQ(lines.back(), ");");

        std::set<std::string_view> names;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            const std::string_view line = lines[i];
            SCOPED_TRACE(std::string(line));
            EXPECT_FALSE(line.starts_with(' '));
            EXPECT_EQ(line.find("  "), std::string_view::npos);
            // "ID INTEGER " may start only the first column line, so no other line repeats the key
            // column.
            EXPECT_EQ(line.starts_with("ID INTEGER "), i == 1);
            const ColumnLine column = SplitColumnLine(line);
            // Every column line but the last, the one at size - 2, ends in a comma.
            EXPECT_EQ(column.HasComma, i + 2 < lines.size());
            EXPECT_TRUE(IsAllowedType(column.Type)) << column.Type;
            // A comma inside any part would split the line in two for anything that separates
            // columns on commas.
            EXPECT_EQ(column.Name.find(','), std::string_view::npos);
            EXPECT_EQ(column.Type.find(','), std::string_view::npos);
            EXPECT_EQ(column.Constraints.find(','), std::string_view::npos);
            if (i == 1) {
                EXPECT_EQ(column.Constraints, "NOT NULL PRIMARY KEY");
            } else {
                // Any column other than ID may carry only one of these constraint spellings,
                // written exactly so.
                EXPECT_TRUE(column.Constraints.empty() || column.Constraints == "NOT NULL" ||
                            column.Constraints == "DEFAULT 0" || column.Constraints == "DEFAULT 1" ||
                            column.Constraints == "NOT NULL DEFAULT 0" || column.Constraints == "NOT NULL DEFAULT 1")
                    << column.Constraints;
            }
            // insert reports false for a name already seen, which flags a column defined twice in
            // one table.
            EXPECT_TRUE(names.insert(column.Name).second) << "column twice: " << column.Name;
        }
    }
}

// ColumnLines counts every column line, including ID and AendDatum. IndexCalls is the size of the
// table's Indexes.
TEST(TableDefinitions, ColumnAndIndexCountsPerTable) {
    struct Expected {
        std::string_view Name;
        std::size_t ColumnLines;
        std::size_t IndexCalls;
    };
    const Expected cases[] = {
        {"adr", 59, 3},
        {"bauteil", 14, 2},
        {"bauteiladr", 21, 4},
        {"bauteilkiste", 32, 4},
        {"bauteilverwandt", 6, 1},
        {"bauteilvariante", 45, 6},
        {"bauteilbewegung", 20, 2},
        {"bestellen", 52, 4},
        {"bestellproj", 24, 1},
        {"gehause", 27, 1},
        {"verpackung", 28, 1},
        {"foto", 18, 1},
        {"kiste", 23, 1},
        {"tree_typ", 14, 2},
        {"param", 13, 1},
        {"recht", 21, 3},
        {"doku", 27, 0},
        {"projekt", 36, 6},
        {"projektpos", 41, 1},
        {"projektbom", 18, 3},
        {"projektversion", 36, 1},
        {"projektdoku", 31, 0},
        {"projekteinzel", 42, 7},
        {"historie", 35, 6},
        {"opl", 47, 0},
        {"wissen", 18, 0},
        {"translate", 17, 0},
        {"kosten", 25, 3},
        {"kostenpos", 30, 5},
        {"mp3", 32, 7},
        {"storeuser", 17, 0},
        {"storeteile", 27, 0},
    };
    // Ties the case list to the definitions, so a new table cannot pass unchecked.
    ASSERT_EQ(std::size(cases), AllTableDefinitions().size());
    std::size_t totalIndexCalls = 0;
    std::vector<std::string_view> withoutIndexes;
    for (const Expected& expected : cases) {
        SCOPED_TRACE(std::string(expected.Name));
        const TableDefinition& table = FindTable(expected.Name);
        // Minus two for the CREATE line and the closing ");".
        EXPECT_EQ(table.Lines.size() - 2, expected.ColumnLines);
        EXPECT_EQ(table.Indexes.size(), expected.IndexCalls);
        totalIndexCalls += table.Indexes.size();
        if (table.Indexes.empty()) withoutIndexes.push_back(table.Name);
    }
    EXPECT_EQ(totalIndexCalls, 76u);
    // In definition order, because the cases list the tables in that order.
    EXPECT_EQ(withoutIndexes, (std::vector<std::string_view>{"doku", "projektdoku", "opl", "wissen", "translate",
                                                             "storeuser", "storeteile"}));
}

// Every index column list must name existing columns of its own table, with no list repeated.
TEST(TableDefinitions, IndexCallsNameColumnsOfTheirTable) {
    for (const TableDefinition* table : AllTableDefinitions()) {
        SCOPED_TRACE(std::string(table->Name));
        const std::vector<std::string_view> names = ColumnNames(*table);
        std::set<std::string_view> seen;
        for (const IndexCall& index : table->Indexes) {
            EXPECT_TRUE(seen.insert(index.Columns).second) << "index twice: " << index.Columns;
            // Without blanks, splitting on commas yields bare column names that can be compared
            // exactly.
            EXPECT_EQ(index.Columns.find(' '), std::string_view::npos) << index.Columns;
            std::string_view rest = index.Columns;
            // Walks the comma-separated list. "ID_ID,Bezeichnung" checks ID_ID, then Bezeichnung,
            // and stops when no comma remains.
            while (true) {
                const auto comma = rest.find(',');
                const std::string_view column = rest.substr(0, comma);
                EXPECT_NE(std::find(names.begin(), names.end(), column), names.end()) << index.Columns;
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
    }
}

// Lists every unique index as "table: columns" in table order. The expected list must match
// exactly, in that order.
TEST(TableDefinitions, UniqueIndexCallsAreExactlyTheKnownOnes) {
    std::vector<std::string> unique;
    for (const TableDefinition* table : AllTableDefinitions())
        for (const IndexCall& index : table->Indexes)
            if (index.Unique) unique.push_back(std::string(table->Name) + ": " + std::string(index.Columns));
    EXPECT_EQ(unique, (std::vector<std::string>{"adr: ID_ID,Bezeichnung", "bauteil: Bezeichnung",
                                                "bauteilverwandt: Bezeichnung", "bestellproj: Bestellen_ID,Projekt_ID",
                                                "gehause: Bezeichnung", "verpackung: Bezeichnung", "kiste: Bezeichnung",
                                                "tree_typ: ID_ID,Bezeichnung", "kosten: Projekt_ID,Bezeichnung"}));

    // mp3 is checked at both ends of its index list, so its first and last calls keep their
    // places.
    const TableDefinition& mp3 = FindTable("mp3");
    ASSERT_EQ(mp3.Indexes.size(), 7u);
    EXPECT_EQ(mp3.Indexes.front().Columns, "IDV2Artist");
    EXPECT_EQ(mp3.Indexes.back().Columns, "FileTyp");
}

TEST(TableDefinitions, IrregularLinesStandWhereTheyBelong) {
    // The only two column lines with a blank before the comma.
    EXPECT_EQ(LinesWhere([](std::string_view line) { return line.ends_with(" ,"); }),
              (std::vector<std::string>{"param: ParNr INTEGER ,", "projekt: Bezeichnung VARCHAR(100) NOT NULL ,"}));
    EXPECT_EQ(LinesWhere([](std::string_view line) { return line.find(" Integer") != std::string_view::npos; }),
              (std::vector<std::string>{"historie: Vorgehen Integer,", "historie: Abrechnung Integer,",
                                        "opl: Vorgehen Integer,", "opl: Abrechnung Integer,"}));
    EXPECT_EQ(LinesWhere([](std::string_view line) { return line.find(" BLOB") != std::string_view::npos; }),
              (std::vector<std::string>{"foto: Bild BLOB,", "storeteile: Foto BLOB,"}));
    // The exact comparison leaves out only the closing AendDatum line, which has no comma.
    EXPECT_EQ(LinesWhere([](std::string_view line) {
                  return line.find(" DATETIME") != std::string_view::npos && line != "AendDatum DATETIME";
              }),
              (std::vector<std::string>{"bauteilbewegung: Datum DATETIME,"}));

    // storeteile keeps Geloescht near its start and Kennz just before AendDatum.
    const TableDefinition& storeteile = FindTable("storeteile");
    // Lines[0] is the CREATE line, so Lines[8] is the eighth column line.
    EXPECT_EQ(storeteile.Lines[8], "Geloescht INTEGER,");
    EXPECT_EQ(storeteile.Lines[storeteile.Lines.size() - 3], "Kennz INTEGER,");
    // bauteilverwandt and projektbom are the tables without Geloescht.
    std::vector<std::string_view> withoutGeloescht;
    for (const TableDefinition* table : AllTableDefinitions()) {
        // Searches for this exact line. A Geloescht column spelled any other way, or as the last
        // line without a comma, counts as missing.
        if (std::find(table->Lines.begin(), table->Lines.end(), "Geloescht INTEGER,") == table->Lines.end())
            withoutGeloescht.push_back(table->Name);
    }
    EXPECT_EQ(withoutGeloescht, (std::vector<std::string_view>{"bauteilverwandt", "projektbom"}));
}

}  // namespace
}  // namespace tunox
