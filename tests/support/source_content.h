#pragma once
// A source database with the application's full schema, built in the
// server's own dialect, and rows that exercise every column kind of it:
// NULLs wherever a column allows them (NULL IDGUIDs too), empty texts and
// blobs, German umlauts and CJK text (4-byte characters only where the
// server's columns hold them), doubles that must survive bit for bit, dates,
// date-times and photos of several MB. The generated values are kept, so
// that a backup can be checked against them.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/connection.h"
#include "support/raw_sqlite.h"
#include "support/server_source.h"

namespace tunox::test {

struct TableColumn {
    std::string name;
    std::string type;  // the generic type in upper case: INTEGER, VARCHAR, DOUBLE, TEXT, JSON, DATE, DATETIME, BLOB
    int length = 0;    // of a VARCHAR
    bool notNull = false;
};

struct CellValue {
    enum Kind { Null, Integer, Real, Text, Blob, Date, DateTime } kind = Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;  // text, blob bytes, or the date ("YYYY-MM-DD") or date-time text written
};

struct TableRows {
    std::string table;
    std::vector<TableColumn> columns;
    std::vector<std::vector<CellValue>> rows;  // in ascending ID
};

// The columns of one table of the schema, from its generic definition.
std::vector<TableColumn> ColumnsOfTable(const std::string& table);

// Builds the whole schema (mp3 only when `withMp3`) in the source's dialect,
// with its version row, through a query on `connection`.
void BuildSourceSchema(TZConnection& connection, Server server, bool withMp3);
// Builds only the param table, with the version row.
void BuildParamOnly(TZConnection& connection, Server server);

// Fills every table of the schema with the generated rows and returns them.
std::vector<TableRows> FillSource(TZConnection& connection, Server server, bool withMp3);

// What the backup must store for a generated value; empty when the value
// matches, else a description of the difference.
std::string CompareStored(const TableColumn& column, const CellValue& generated, const StoredValue& stored, Server server);

}  // namespace tunox::test
