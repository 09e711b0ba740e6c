#pragma once
// Fills a source database with the application's full schema and rows that
// exercise every column kind of it, and checks what a backup stored against
// the rows written. The values themselves come from the caller: each kind of
// source keeps different values (see source_content.h for the servers,
// mssql_source.h for SQL Server), the filling and the checking are the same.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/db_types.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "support/raw_sqlite.h"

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

namespace cells {
inline CellValue Integer(std::int64_t v) { return {CellValue::Integer, v, 0, {}}; }
inline CellValue Real(double v) { return {CellValue::Real, 0, v, {}}; }
inline CellValue Text(std::string v) { return {CellValue::Text, 0, 0, std::move(v)}; }
inline CellValue Blob(std::string v) { return {CellValue::Blob, 0, 0, std::move(v)}; }
inline CellValue Date(std::string v) { return {CellValue::Date, 0, 0, std::move(v)}; }
inline CellValue DateTime(std::string v) { return {CellValue::DateTime, 0, 0, std::move(v)}; }
}  // namespace cells

struct TableRows {
    std::string table;
    std::vector<TableColumn> columns;
    std::vector<std::vector<CellValue>> rows;  // in ascending ID
};

// The rows written to every table, by their ID: no ID collides with the
// schema's own version row or with the status row that a backup adds.
enum class RowShape { Nulls = 101, Rich = 102, Empty = 103, SecondPhoto = 104 };
inline int RowId(RowShape shape) { return static_cast<int>(shape); }

// The value of one column of one row; `index` is the column's position.
using ValueMaker =
    std::function<CellValue(const std::string& table, const TableColumn& column, int index, RowShape shape)>;

// The columns of one table of the schema, from its generic definition.
std::vector<TableColumn> ColumnsOfTable(const std::string& table);

// Builds the whole schema (mp3 only when `withMp3`) in the dialect of
// `dbType`, with its version row, through a query on `connection`.
void BuildSchema(TZConnection& connection, TDbType dbType, bool withMp3);

// Writes the rows Nulls, Rich and Empty (and SecondPhoto in foto) into every
// table through `query` and returns them as written, in the order the backup
// copies the tables.
std::vector<TableRows> FillTables(TZQuery& query, bool withMp3, const ValueMaker& makeValue);

// The values that every kind of source writes into its rich rows; each
// source adds the characters that its own columns hold.
// Integers at the edges of 32 bits and about zero.
inline constexpr std::int64_t kRichIntegers[] = {2147483647, -2147483647 - 1, 42, -7, 65536};
// Doubles that must survive bit for bit: the smallest subnormal, values
// near the ends of the range, fractions that only all their digits hold.
inline constexpr double kRichDoubles[] = {0.1, 1.0 / 3.0, 1e308, 5e-324, -2.5e-300, 123456789.123456789, 2.0 / 3.0};
// German umlauts and CJK text, the beginning of every rich text.
inline const std::string kGermanAndCjkText =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus K\xC3\xB6ln: \xC3\x84pfel, \xC3\x96l, \xC3\x9C"
    "berma\xC3\x9F \xE2\x80\x93 "
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 ";
// A JSON text with a value of every kind, `name` (UTF-8) as the value of
// its key "name".
std::string RichJson(const std::string& name);

// The value of `column` in the empty row: 0, empty texts and blobs, "[]"
// for JSON (an empty text is no JSON), day 0 of the date-time numbers
// (1899-12-30) for dates, a fresh GUID in IDGUID; `aendDatum` in AendDatum
// and `zero` in doubles, as the source's columns keep them.
CellValue EmptyRowValue(const TableColumn& column, const std::string& aendDatum, double zero);

// 1024 bytes, every byte value four times.
std::string AllByteValues();

// What the backup must store for a value written; empty when the stored
// value matches, else a description of the difference. `dateTimeKept` gives
// the text the source kept of a date-time written.
std::string CompareStored(const TableColumn& column, const CellValue& written, const StoredValue& stored,
                          const std::function<std::string(const std::string&)>& dateTimeKept);

}  // namespace tunox::test
