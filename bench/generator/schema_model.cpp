/*
 * Builds the generator's model of the schema from the schema builder's generic CREATE TABLE texts
 * and its foreign-key catalogue, and orders the tables for filling. ApplicationTables parses each
 * definition line by line into typed columns. It then marks the referring columns from the key
 * catalogue, and every Foto_ID column as referring to foto. FillOrder then places each table only
 * after the tables it refers to, so the filler can draw references into tables that are already
 * filled.
 */
#include "generator/schema_model.h"

#include <map>
#include <set>
#include <stdexcept>

#include "database/schema/foreign_key_catalogue.h"
#include "database/schema/tables/table_definitions.h"
#include "util/text.h"

namespace tunox::bench {

namespace {

// The type word is matched case-insensitively. Any other type stops generation, with the whole
// line in the message.
ColumnType TypeOf(const std::string& word, const std::string& line) {
    const std::string upper = UpperCaseAscii(word);
    if (upper == "INTEGER") return ColumnType::Integer;
    if (upper == "VARCHAR") return ColumnType::Varchar;
    if (upper == "DOUBLE") return ColumnType::Double;
    if (upper == "TEXT") return ColumnType::Text;
    if (upper == "DATE") return ColumnType::Date;
    if (upper == "DATETIME") return ColumnType::DateTime;
    if (upper == "JSON") return ColumnType::Json;
    if (upper == "BLOB") return ColumnType::Blob;
    throw std::runtime_error("unknown column type in: " + line);
}

// One column line of a generic text, e.g. "Bezeichnung VARCHAR(100) NOT NULL,".
ColumnModel ParseColumn(std::string line) {
    line = Trim(line);
    if (!line.empty() && line.back() == ',') line.pop_back();
    // The name ends at the first blank, so a column name cannot hold a blank.
    const auto blank = line.find(' ');
    if (blank == std::string::npos) throw std::runtime_error("no column type in: " + line);
    ColumnModel column;
    column.name = line.substr(0, blank);
    std::string rest = Trim(line.substr(blank + 1));
    std::size_t typeEnd = 0;
    while (typeEnd < rest.size() && rest[typeEnd] != ' ' && rest[typeEnd] != '(') ++typeEnd;
    column.type = TypeOf(rest.substr(0, typeEnd), line);
    // For "VARCHAR(100) NOT NULL" the type word ends at '(' and stoi reads 100, stopping at ')'.
    // Types without parentheses keep length 0.
    if (typeEnd < rest.size() && rest[typeEnd] == '(') column.length = std::stoi(rest.substr(typeEnd + 1));
    // The flags are searched in the whole rest of the line, so the type word and any text after it
    // count.
    const std::string flags = UpperCaseAscii(rest);
    column.notNull = flags.find("NOT NULL") != std::string::npos;
    column.primaryKey = flags.find("PRIMARY KEY") != std::string::npos;
    return column;
}

TableModel ParseTable(const TableDefinition& definition) {
    TableModel table;
    table.name = std::string(definition.Name);
    // The first line opens the statement, the last closes it.
    for (std::size_t i = 1; i + 1 < definition.Lines.size(); ++i)
        table.columns.push_back(ParseColumn(std::string(definition.Lines[i])));
    return table;
}

ColumnModel* FindColumn(TableModel& table, std::string_view name) {
    for (ColumnModel& column : table.columns)
        if (SameText(column.name, name)) return &column;
    return nullptr;
}

}  // namespace

std::vector<TableModel> ApplicationTables(bool withMp3) {
    std::vector<TableModel> tables;
    for (const TableDefinition* definition : AllTableDefinitions()) {
        if (!withMp3 && definition->Name == "mp3") continue;
        tables.push_back(ParseTable(*definition));
    }
    std::map<std::string, TableModel*> byName;
    for (TableModel& table : tables) byName[table.name] = &table;
    // A key is ignored when its table was left out (mp3) or its column is not in the table. A
    // later key for the same column overwrites an earlier one.
    for (const ForeignKeyEntry& key : FixedForeignKeys()) {
        auto found = byName.find(std::string(key.Table));
        if (found == byName.end()) continue;
        if (ColumnModel* column = FindColumn(*found->second, key.Column))
            column->references = std::string(key.RefTable);
    }
    // Every Foto_ID column outside foto refers to foto, whatever the key catalogue holds for it.
    for (TableModel& table : tables) {
        if (table.name == "foto") continue;
        if (ColumnModel* column = FindColumn(table, "Foto_ID")) column->references = "foto";
    }
    return tables;
}

std::vector<const TableModel*> FillOrder(const std::vector<TableModel>& tables) {
    std::vector<const TableModel*> order;
    std::set<std::string> placed;
    // Each pass places every table whose references, other than to itself, are already placed. A
    // table placed earlier in the same pass counts. If B refers to A and A refers to nothing, A
    // goes first even when listed after B. A pass that places nothing throws, both for a real
    // cycle and for a reference to a table missing from the list.
    while (order.size() < tables.size()) {
        bool progress = false;
        for (const TableModel& table : tables) {
            if (placed.count(table.name)) continue;
            bool ready = true;
            for (const ColumnModel& column : table.columns)
                if (!column.references.empty() && column.references != table.name && !placed.count(column.references))
                    ready = false;
            if (!ready) continue;
            order.push_back(&table);
            placed.insert(table.name);
            progress = true;
        }
        if (!progress) throw std::runtime_error("the foreign keys of the schema form a cycle");
    }
    return order;
}

}  // namespace tunox::bench
