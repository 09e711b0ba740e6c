/*
 * Works out the columns and indexes a built schema is expected to hold from the table definitions.
 * ExpectedColumns parses each column line of one definition word by word, and ExpectedIndexes
 * makes one entry for each index call of every table, with a name built from the table and its
 * columns. SplitText is the splitter both of them use.
 */
#pragma once
// What a built schema must hold, derived from the table definitions
// themselves: each table's columns with their declared type and
// constraints, and the indexes that the table procedures make.

#include <string>
#include <string_view>
#include <vector>

#include "database/schema/tables/table_definitions.h"

namespace tunox::test {

struct ExpectedColumn {
    std::string name;
    std::string type;  // as declared, e.g. "VARCHAR(100)" or "Integer"
    bool notNull = false;
    std::string defaultValue;  // empty when none
    bool primaryKey = false;
};

struct ExpectedIndex {
    std::string table;
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
};

// Gives one part more than there are separators, keeping empty parts: "a,,b" gives "a", "", "b",
// and empty text gives one empty part.
inline std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto at = text.find(separator, start);
        // With npos as the count, substr takes the rest of the text.
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The column lines lie between the first line and ");".
inline std::vector<ExpectedColumn> ExpectedColumns(const TableDefinition& table) {
    std::vector<ExpectedColumn> columns;
    // Starts at index 1 and stops before the last line, skipping the opening line and the closing
    // ");".
    for (std::size_t i = 1; i + 1 < table.Lines.size(); ++i) {
        std::string line(table.Lines[i]);
        if (!line.empty() && line.back() == ',') line.pop_back();
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::vector<std::string> words = SplitText(line, ' ');
        ExpectedColumn column;
        // at() throws std::out_of_range for a line of fewer than two words, such as a blank one.
        column.name = words.at(0);
        column.type = words.at(1);
        for (std::size_t w = 2; w < words.size(); ++w) {
            if (words[w] == "NOT" && w + 1 < words.size() && words[w + 1] == "NULL") column.notNull = true;
            if (words[w] == "PRIMARY") column.primaryKey = true;
            // Words are matched whole and case-sensitively, and DEFAULT takes only the next word,
            // so a default value containing spaces is cut at the first one.
            if (words[w] == "DEFAULT" && w + 1 < words.size()) column.defaultValue = words[w + 1];
        }
        columns.push_back(column);
    }
    return columns;
}

inline std::vector<ExpectedIndex> ExpectedIndexes(bool withMp3) {
    std::vector<ExpectedIndex> indexes;
    for (const TableDefinition* table : AllTableDefinitions()) {
        if (!withMp3 && table->Name == "mp3") continue;
        for (const IndexCall& call : table->Indexes) {
            ExpectedIndex index;
            index.table = std::string(table->Name);
            index.columns = SplitText(call.Columns, ',');
            // Columns "a,b" of table "mp3" give "mp3_a_b_IX"; the parts are not trimmed, so spaces
            // after commas would stay in the name.
            index.name = index.table;
            for (const auto& column : index.columns) index.name += "_" + column;
            index.name += "_IX";
            index.unique = call.Unique;
            indexes.push_back(index);
        }
    }
    return indexes;
}

}  // namespace tunox::test
