#include "support/mssql_source.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "database/module_state.h"
#include "database/schema_builder.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "util/guid.h"
#include "util/text.h"

namespace tunox::test::mssql {

namespace {

// Row IDs of the fixture: none collides with the version row or with the
// status row that a backup adds.
enum class Shape { Nulls = 101, Rich = 102, Empty = 103, SecondPhoto = 104 };

int RowId(Shape shape) { return static_cast<int>(shape); }

const std::string RichText =
    "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln: \xC3\x84pfel, \xC3\x96l, \xC3\x9C" "berma\xC3\x9F \xE2\x80\x93 "
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 "
    "\xF0\x9F\x98\x80 'single' \"double\" [bracket] back\\slash";

const std::int64_t Integers[] = {2147483647, -2147483647 - 1, 42, -7, 65536};
// -0.0 is left out: SQLite, under the test server, keeps no sign of a zero.
const double Doubles[] = {0.1, 1.0 / 3.0, 1e308, 5e-324, -2.5e-300, 123456789.123456789, 2.0 / 3.0};

// Date-times whose time datetime's 1/300 s ticks change: .125 becomes
// .127, and .999 rounds up into the next second.
constexpr const char* RichDateTime = "2024-02-29 13:45:30.125";
constexpr const char* RoundingUpDateTime = "2001-02-03 04:05:59.999";

std::size_t Utf8Length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The longest prefix of a UTF-8 text that fits `units` UTF-16 code units
// (nvarchar(n) counts those; a 4-byte character takes two).
std::string Utf16Prefix(const std::string& text, int units) {
    std::size_t at = 0;
    int used = 0;
    while (at < text.size()) {
        const std::size_t length = Utf8Length(static_cast<unsigned char>(text[at]));
        const int needed = length == 4 ? 2 : 1;
        if (used + needed > units) break;
        used += needed;
        at += length;
    }
    return text.substr(0, at);
}

// 100,000 characters of German, CJK and 4-byte text, with line breaks and tabs.
std::string LongText() {
    std::string text;
    int characters = 0;
    while (characters < 100'000) {
        const std::string piece = RichText + "\r\n\t";
        for (std::size_t i = 0; i < piece.size() && characters < 100'000; ++characters) {
            const std::size_t length = Utf8Length(static_cast<unsigned char>(piece[i]));
            text.append(piece, i, length);
            i += length;
        }
    }
    return text;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (auto& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    bytes[0] = '\0';  // a leading zero byte too
    return bytes;
}

std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 1024; ++i) bytes += static_cast<char>(i % 256);
    return bytes;
}

CellValue Integer(std::int64_t v) { return {CellValue::Integer, v, 0, {}}; }
CellValue Real(double v) { return {CellValue::Real, 0, v, {}}; }
CellValue Text(std::string v) { return {CellValue::Text, 0, 0, std::move(v)}; }
CellValue Blob(std::string v) { return {CellValue::Blob, 0, 0, std::move(v)}; }
CellValue Date(std::string v) { return {CellValue::Date, 0, 0, std::move(v)}; }
CellValue DateTime(std::string v) { return {CellValue::DateTime, 0, 0, std::move(v)}; }

// A value for every column of the rich rows, and for the columns of the
// NULL row that must not be NULL.
CellValue FullValue(const std::string& table, const TableColumn& column, int index, Shape shape) {
    static const std::string longText = LongText();
    const std::string& type = column.type;
    const char* dateTime = shape == Shape::Rich ? RichDateTime : RoundingUpDateTime;
    if (SameText(column.name, "IDGUID")) return Text(NewGuidString());
    if (SameText(column.name, "AendDatum")) return DateTime(dateTime);
    if (type == "INTEGER") return Integer(shape == Shape::Nulls ? RowId(shape) : Integers[index % std::size(Integers)]);
    if (type == "DOUBLE") return Real(Doubles[index % std::size(Doubles)]);
    if (type == "VARCHAR") {
        // Unique indexes rest on the names: each row names itself there.
        std::string text = RichText;
        if (SameText(column.name, "Bezeichnung") || SameText(column.name, "BezName"))
            text = "R" + std::to_string(RowId(shape)) + " " + text;
        return Text(Utf16Prefix(text, column.length));
    }
    if (type == "TEXT") return Text(longText);
    if (type == "JSON")
        return Text("{\"name\":\"Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\","
                    "\"list\":[1,2.5,null,true],\"nested\":{\"q\":\"\\\"quoted\\\" \\\\ back\"}}");
    if (type == "DATE") return Date(shape == Shape::Rich ? "2024-02-29" : "2001-02-03");
    if (type == "DATETIME") return DateTime(dateTime);
    if (type == "BLOB") {
        if (table == "foto" && SameText(column.name, "Bild"))
            return Blob(shape == Shape::SecondPhoto ? RandomBytes(300 * 1024 + 17, 2) : RandomBytes(700 * 1024, 1));
        return Blob(AllByteValues());
    }
    throw std::runtime_error("no fixture value for column type " + type);
}

CellValue EmptyValue(const TableColumn& column) {
    const std::string& type = column.type;
    if (SameText(column.name, "IDGUID")) return Text(NewGuidString());
    if (SameText(column.name, "AendDatum")) return DateTime("1899-12-30 00:00:00");
    if (type == "INTEGER") return Integer(0);
    if (type == "DOUBLE") return Real(0.0);
    if (type == "VARCHAR" || type == "TEXT") return Text("");
    if (type == "JSON") return Text("[]");
    if (type == "DATE") return Date("1899-12-30");
    if (type == "DATETIME") return DateTime("1899-12-30 00:00:00");
    if (type == "BLOB") return Blob("");
    throw std::runtime_error("no fixture value for column type " + type);
}

CellValue Generate(const std::string& table, const TableColumn& column, int index, Shape shape) {
    if (SameText(column.name, "ID")) return Integer(RowId(shape));
    // param rows must not look like the version or the status row.
    if (table == "param" && SameText(column.name, "ParNr") && shape != Shape::Nulls) return Integer(RowId(shape));
    switch (shape) {
        case Shape::Nulls: return column.notNull ? FullValue(table, column, index, shape) : CellValue{};
        case Shape::Rich:
        case Shape::SecondPhoto: return FullValue(table, column, index, shape);
        case Shape::Empty: return EmptyValue(column);
    }
    return {};
}

void SetSeedField(TField& field, const CellValue& value) {
    switch (value.kind) {
        case CellValue::Null: field.Clear(); break;
        case CellValue::Integer: field.SetAsLargeInt(value.integer); break;
        case CellValue::Real: field.SetAsFloat(value.real); break;
        case CellValue::Text:
        case CellValue::Date:
        case CellValue::DateTime: field.SetAsString(value.text); break;
        case CellValue::Blob: field.SetAsBytes(value.text); break;
    }
}

std::unique_ptr<TZConnection> OpenSeed(const std::string& file) {
    auto connection = std::make_unique<TZConnection>();
    connection->Protocol = "sqlite-3";
    connection->Database = file;
    connection->Connect();
    return connection;
}

std::string Describe(const CellValue& value) {
    char text[64];
    switch (value.kind) {
        case CellValue::Null: return "NULL";
        case CellValue::Integer: return "integer " + std::to_string(value.integer);
        case CellValue::Real: std::snprintf(text, sizeof text, "real %.17g", value.real); return text;
        case CellValue::Blob: return "blob of " + std::to_string(value.text.size()) + " bytes";
        default: return "text '" + value.text.substr(0, 80) + "' (" + std::to_string(value.text.size()) + " bytes)";
    }
}

std::string Describe(const StoredValue& value) {
    char text[64];
    switch (value.type) {
        case SQLITE_NULL: return "NULL";
        case SQLITE_INTEGER: return "integer " + std::to_string(value.integer);
        case SQLITE_FLOAT: std::snprintf(text, sizeof text, "real %.17g", value.real); return text;
        case SQLITE_BLOB: return "blob of " + std::to_string(value.bytes.size()) + " bytes";
        default: return "text '" + value.bytes.substr(0, 80) + "' (" + std::to_string(value.bytes.size()) + " bytes)";
    }
}

}  // namespace

void CreateSeedSchema(const std::string& file, bool withMp3) {
    auto connection = OpenSeed(file);
    InitTableList();
    const bool hadMp3 = HasMp3Table;
    HasMp3Table = withMp3;
    TZQuery query(connection.get());
    CreateTables(query, dbtSQLite);
    query.Close();
    HasMp3Table = hadMp3;
}

std::vector<TableRows> FillSeed(const std::string& file, bool withMp3) {
    auto connection = OpenSeed(file);
    TZQuery query(connection.get());
    Exec(query, "BEGIN");
    std::vector<TableRows> tables;
    InitTableList();
    for (int t = TableList->Count() - 1; t >= 0; --t) {
        const std::string table = (*TableList)[t];
        if (table == "mp3" && !withMp3) continue;
        TableRows& rows = tables.emplace_back();
        rows.table = table;
        rows.columns = ColumnsOfTable(table);
        std::vector<Shape> shapes{Shape::Nulls, Shape::Rich, Shape::Empty};
        if (table == "foto") shapes.push_back(Shape::SecondPhoto);

        OpenSql(query, "SELECT * FROM " + table + " WHERE 1=0");
        for (Shape shape : shapes) {
            std::vector<CellValue>& row = rows.rows.emplace_back();
            query.Append();
            for (std::size_t c = 0; c < rows.columns.size(); ++c) {
                row.push_back(Generate(table, rows.columns[c], static_cast<int>(c), shape));
                SetSeedField(query.FieldByName(rows.columns[c].name), row.back());
            }
            query.Post();
        }
        query.Close();
    }
    Exec(query, "COMMIT");
    return tables;
}

void ExecOnSeed(const std::string& file, const std::vector<std::string>& statements) {
    auto connection = OpenSeed(file);
    TZQuery query(connection.get());
    for (const std::string& statement : statements) Exec(query, statement);
}

std::string DateTimeKept(const std::string& written) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (std::sscanf(written.c_str(), "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute, &second,
                    &millisecond) < 3)
        throw std::runtime_error("not a date-time: " + written);
    const std::int64_t milliseconds = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    const std::int64_t ticks = (milliseconds * 3 + 5) / 10;  // 1/300 s, half up as SQL Server rounds
    std::int64_t kept = (ticks * 10 + 1) / 3;                 // back to the nearest millisecond
    using namespace std::chrono;
    sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month(static_cast<unsigned>(month)),
                                   std::chrono::day(static_cast<unsigned>(day))};
    if (kept >= 86'400'000) {
        date += days{1};
        kept -= 86'400'000;
    }
    const year_month_day ymd{date};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%03d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(kept / 3'600'000), static_cast<int>(kept / 60'000 % 60),
                  static_cast<int>(kept / 1000 % 60), static_cast<int>(kept % 1000));
    return text;
}

std::string CompareWithSeed(const TableColumn& column, const CellValue& written, const StoredValue& stored) {
    bool same = false;
    std::string expected = Describe(written);
    switch (written.kind) {
        case CellValue::Null:
            if (SameText(column.name, "IDGUID")) {
                expected = "a fresh GUID";
                same = stored.type == SQLITE_TEXT && stored.bytes.size() == 38 && stored.bytes.front() == '{' &&
                       stored.bytes.back() == '}';
            } else {
                same = stored.type == SQLITE_NULL;
            }
            break;
        case CellValue::Integer: same = stored.type == SQLITE_INTEGER && stored.integer == written.integer; break;
        case CellValue::Real:
            same = stored.type == SQLITE_FLOAT && std::memcmp(&stored.real, &written.real, sizeof(double)) == 0;
            break;
        case CellValue::Text:
        case CellValue::Date: same = stored.type == SQLITE_TEXT && stored.bytes == written.text; break;
        case CellValue::Blob: same = stored.type == SQLITE_BLOB && stored.bytes == written.text; break;
        case CellValue::DateTime:
            expected = "text '" + DateTimeKept(written.text) + "'";
            same = stored.type == SQLITE_TEXT && stored.bytes == DateTimeKept(written.text);
            break;
    }
    if (same) return {};
    return column.name + ": expected " + expected + ", stored " + Describe(stored);
}

void WriteIniFile(const std::string& path, const TdsTestServer& server, const std::string& password,
                  const std::string& properties, const std::string& database) {
    std::ofstream ini(path);
    ini << "[DB]\n"
        << "Protocol=mssql\n"
        << "HostName=" << server.Host() << "\n"
        << "Port=" << server.Port() << "\n"
        << "Database=" << database << "\n"
        << "User=" << kUser << "\n"
        << "Password=" << password << "\n";
    if (!properties.empty()) ini << "[DB_Properties]\n" << properties;
}

std::unique_ptr<TZConnection> ConnectThroughTds(const TdsTestServer& server) {
    auto connection = std::make_unique<TZConnection>();
    connection->Protocol = "FreeTDS_MsSQL>=2005";
    connection->HostName = server.Host();
    connection->Port = server.Port();
    connection->Database = kDatabase;
    connection->User = kUser;
    connection->Password = kPassword;
    connection->ClientCodepage = "UTF-8";
    connection->Connect();
    return connection;
}

std::vector<StatusRow> ReadStatusRows(TZConnection& connection) {
    std::vector<StatusRow> rows;
    TZQuery query(&connection);
    OpenSql(query, "SELECT * FROM param WHERE ParNr=8 ORDER BY ID");
    for (; !query.Eof(); query.Next()) {
        StatusRow& row = rows.emplace_back();
        row.id = query.FieldByName("ID").AsLargeInt();
        row.valInt = query.FieldByName("ValInt").AsLargeInt();
        row.memoNull = query.FieldByName("ValMemo").IsNull();
        row.memo = query.FieldByName("ValMemo").AsString();
        row.valFloat = query.FieldByName("ValFloat").AsFloat();
        row.parName = query.FieldByName("ParName").AsString();
    }
    return rows;
}

}  // namespace tunox::test::mssql
