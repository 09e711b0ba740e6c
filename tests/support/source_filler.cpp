/*
 * Turns the schema's generic table definitions into column lists and writes one row per shape into
 * every table through a single query. It then compares what a backup's SQLite file holds with the
 * values written. FillTables asks a caller's ValueMaker for each cell, keeps that value and sets
 * the field from the kept copy, so the returned TableRows are exactly what reached the source.
 * CompareStored judges each stored cell against its written value, and the Describe pair turns
 * both sides into readable text for the report.
 */
#include "support/source_filler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "database/module_state.h"
#include "database/schema/schema_builder.h"
#include "database/schema/tables/table_definitions.h"
#include "support/query_helpers.h"
#include "util/guid.h"
#include "util/text.h"

namespace tunox::test {

namespace {

// Dates and date-times go in as their text; blob bytes travel in the same string member as texts.
void SetField(TField& field, const CellValue& value) {
    switch (value.kind) {
        case CellValue::Null:
            field.Clear();
            break;
        case CellValue::Integer:
            field.SetAsLargeInt(value.integer);
            break;
        case CellValue::Real:
            field.SetAsFloat(value.real);
            break;
        case CellValue::Text:
        case CellValue::Date:
        case CellValue::DateTime:
            field.SetAsString(value.text);
            break;
        case CellValue::Blob:
            field.SetAsBytes(value.text);
            break;
    }
}

std::string Describe(const CellValue& value) {
    char text[64];
    switch (value.kind) {
        case CellValue::Null:
            return "NULL";
        case CellValue::Integer:
            return "integer " + std::to_string(value.integer);
        case CellValue::Real:
            // %.17g prints enough digits to tell any two doubles apart, so a report shows even a
            // change in the last bit.
            std::snprintf(text, sizeof text, "real %.17g", value.real);
            return text;
        case CellValue::Blob:
            return "blob of " + std::to_string(value.text.size()) + " bytes";
        default:
            return "text '" + value.text.substr(0, 80) + "' (" + std::to_string(value.text.size()) + " bytes)";
    }
}

std::string Describe(const StoredValue& value) {
    char text[64];
    switch (value.type) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_INTEGER:
            return "integer " + std::to_string(value.integer);
        case SQLITE_FLOAT:
            std::snprintf(text, sizeof text, "real %.17g", value.real);
            return text;
        case SQLITE_BLOB:
            return "blob of " + std::to_string(value.bytes.size()) + " bytes";
        default:
            return "text '" + value.bytes.substr(0, 80) + "' (" + std::to_string(value.bytes.size()) + " bytes)";
    }
}

}  // namespace

std::vector<TableColumn> ColumnsOfTable(const std::string& table) {
    for (const TableDefinition* definition : AllTableDefinitions()) {
        if (definition->Name != table) continue;
        std::vector<TableColumn> columns;
        const auto& lines = definition->Lines;
        // Only the inner lines of a definition are read; the first and last are skipped. For
        // "Bezeichnung VARCHAR(80) NOT NULL," the type is VARCHAR with length 80 and notNull true.
        // For "Wert INTEGER," the trailing comma is stripped, leaving INTEGER.
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            std::istringstream in{std::string(lines[i])};
            TableColumn column;
            std::string type;
            in >> column.name >> type;
            const std::size_t bracket = type.find('(');
            if (bracket != std::string::npos) column.length = std::atoi(type.c_str() + bracket + 1);
            column.type = UpperCaseAscii(type.substr(0, bracket));
            while (!column.type.empty() && column.type.back() == ',') column.type.pop_back();
            column.notNull = UpperCaseAscii(lines[i]).find("NOT NULL") != std::string::npos;
            columns.push_back(column);
        }
        return columns;
    }
    // An unknown table name throws rather than giving an empty column list.
    throw std::runtime_error("no table " + table);
}

void BuildSchema(TZConnection& connection, TDbType dbType, bool withMp3) {
    InitTableList();
    // The global HasMp3Table is set only around CreateTables and then restored, so the caller's
    // setting is unchanged afterwards.
    const bool hadMp3 = HasMp3Table;
    HasMp3Table = withMp3;
    TZQuery query(&connection);
    CreateTables(query, dbType);
    query.Close();
    HasMp3Table = hadMp3;
}

std::vector<TableRows> FillTables(TZQuery& query, bool withMp3, const ValueMaker& makeValue) {
    std::vector<TableRows> tables;
    InitTableList();
    // Tables are visited from the last entry of TableList to the first, and the result keeps that
    // order.
    for (int t = TableList->Count() - 1; t >= 0; --t) {
        const std::string table = (*TableList)[t];
        if (table == "mp3" && !withMp3) continue;
        TableRows& rows = tables.emplace_back();
        rows.table = table;
        rows.columns = ColumnsOfTable(table);
        // Shapes are in ascending ID, so rows[k] holds ID 101 + k.
        std::vector<RowShape> shapes{RowShape::Nulls, RowShape::Rich, RowShape::Empty};
        if (table == "foto") shapes.push_back(RowShape::SecondPhoto);

        // WHERE 1=0 opens the table's fields without reading a row, so Append starts from an empty
        // result.
        OpenSql(query, "SELECT * FROM " + table + " WHERE 1=0");
        for (RowShape shape : shapes) {
            std::vector<CellValue>& row = rows.rows.emplace_back();
            query.Append();
            for (std::size_t c = 0; c < rows.columns.size(); ++c) {
                // The value is kept before the field is set from it. A maker that returns fresh
                // GUIDs would not give the same value twice, so the written and the kept value
                // must be one object.
                row.push_back(makeValue(table, rows.columns[c], static_cast<int>(c), shape));
                SetField(query.FieldByName(rows.columns[c].name), row.back());
            }
            query.Post();
        }
        query.Close();
    }
    return tables;
}

std::string RichJson(const std::string& name) {
    // name goes in unescaped, so it must hold no quote or backslash for the result to stay valid
    // JSON.
    return "{\"name\":\"" + name + "\",\"list\":[1,2.5,null,true],\"nested\":{\"q\":\"\\\"quoted\\\" \\\\ back\"}}";
}

CellValue EmptyRowValue(const TableColumn& column, const std::string& aendDatum, double zero) {
    using namespace cells;
    const std::string& type = column.type;
    // Names are checked before types, so IDGUID and AendDatum get these values whatever type they
    // are declared with.
    if (SameText(column.name, "IDGUID")) return Text(NewGuidString());
    if (SameText(column.name, "AendDatum")) return DateTime(aendDatum);
    if (type == "INTEGER") return Integer(0);
    if (type == "DOUBLE") return Real(zero);
    if (type == "VARCHAR" || type == "TEXT") return Text("");
    if (type == "JSON") return Text("[]");
    if (type == "DATE") return Date("1899-12-30");
    if (type == "DATETIME") return DateTime("1899-12-30 00:00:00");
    if (type == "BLOB") return Blob("");
    throw std::runtime_error("no empty value for column type " + type);
}

std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 1024; ++i) bytes += static_cast<char>(i % 256);
    return bytes;
}

std::string CompareStored(const TableColumn& column, const CellValue& written, const StoredValue& stored,
                          const std::function<std::string(const std::string&)>& dateTimeKept) {
    bool same = false;
    std::string expected = Describe(written);
    switch (written.kind) {
        case CellValue::Null:
            if (SameText(column.name, "IDGUID")) {
                expected = "a fresh GUID";
                // A NULL written to IDGUID must come back as a new GUID: 38 characters starting
                // with '{' and ending with '}'. Its value itself is not compared.
                same = stored.type == SQLITE_TEXT && stored.bytes.size() == 38 && stored.bytes.front() == '{' &&
                       stored.bytes.back() == '}';
            } else {
                same = stored.type == SQLITE_NULL;
            }
            break;
        case CellValue::Integer:
            same = stored.type == SQLITE_INTEGER && stored.integer == written.integer;
            break;
        case CellValue::Real: {
            // SQLite writes a zero of a REAL column as the integer 0 and reads
            // it back as +0.0: the sign of a zero cannot survive there.
            const double kept = written.real == 0 ? 0.0 : written.real;
            same = stored.type == SQLITE_FLOAT && std::memcmp(&stored.real, &kept, sizeof(double)) == 0;
            break;
        }
        case CellValue::Text:
        case CellValue::Date:
            same = stored.type == SQLITE_TEXT && stored.bytes == written.text;
            break;
        case CellValue::Blob:
            same = stored.type == SQLITE_BLOB && stored.bytes == written.text;
            break;
        case CellValue::DateTime:
            expected = "text '" + dateTimeKept(written.text) + "'";
            // The expected text comes from dateTimeKept, which differs by source, and must match
            // byte for byte.
            same = stored.type == SQLITE_TEXT && stored.bytes == dateTimeKept(written.text);
            break;
    }
    if (same) return {};
    return column.name + ": expected " + expected + ", stored " + Describe(stored);
}

}  // namespace tunox::test
