#include "support/mssql_source.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/test_files.h"
#include "util/guid.h"
#include "util/text.h"

namespace tunox::test::mssql {

namespace {

using namespace cells;
using Shape = RowShape;

const std::string RichText = kGermanAndCjkText + "\xF0\x9F\x98\x80 'single' \"double\" [bracket] back\\slash";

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
    std::string bytes = SomeBytes(size, seed);
    bytes[0] = '\0';  // a leading zero byte too
    return bytes;
}

// A value for every column of the rich rows, and for the columns of the
// NULL row that must not be NULL. Alike in form to the server sources'
// values (source_content.cpp) but not the same values: nvarchar counts
// UTF-16 units, datetime keeps 1/300 s, SQLite under the test server keeps
// no sign of a zero, and photos stay small enough for the test server.
CellValue FullValue(const std::string& table, const TableColumn& column, int index, Shape shape) {
    static const std::string longText = LongText();
    const std::string& type = column.type;
    const char* dateTime = shape == Shape::Rich ? RichDateTime : RoundingUpDateTime;
    if (SameText(column.name, "IDGUID")) return Text(NewGuidString());
    if (SameText(column.name, "AendDatum")) return DateTime(dateTime);
    if (type == "INTEGER")
        return Integer(shape == Shape::Nulls ? RowId(shape) : kRichIntegers[index % std::size(kRichIntegers)]);
    if (type == "DOUBLE") return Real(kRichDoubles[index % std::size(kRichDoubles)]);
    if (type == "VARCHAR") {
        // Unique indexes rest on the names: each row names itself there.
        std::string text = RichText;
        if (SameText(column.name, "Bezeichnung") || SameText(column.name, "BezName"))
            text = "R" + std::to_string(RowId(shape)) + " " + text;
        return Text(Utf16Prefix(text, column.length));
    }
    if (type == "TEXT") return Text(longText);
    if (type == "JSON")
        return Text(
            RichJson("Gr\xC3\xBC\xC3\x9F"
                     "e \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"));
    if (type == "DATE") return Date(shape == Shape::Rich ? "2024-02-29" : "2001-02-03");
    if (type == "DATETIME") return DateTime(dateTime);
    if (type == "BLOB") {
        if (table == "foto" && SameText(column.name, "Bild"))
            return Blob(shape == Shape::SecondPhoto ? RandomBytes(300 * 1024 + 17, 2) : RandomBytes(700 * 1024, 1));
        return Blob(AllByteValues());
    }
    throw std::runtime_error("no fixture value for column type " + type);
}

// SQLite, under the test server, keeps no sign of a zero.
CellValue EmptyValue(const TableColumn& column) { return EmptyRowValue(column, "1899-12-30 00:00:00", 0.0); }

CellValue Generate(const std::string& table, const TableColumn& column, int index, Shape shape) {
    if (SameText(column.name, "ID")) return Integer(RowId(shape));
    // param rows must not look like the version or the status row.
    if (table == "param" && SameText(column.name, "ParNr") && shape != Shape::Nulls) return Integer(RowId(shape));
    switch (shape) {
        case Shape::Nulls:
            return column.notNull ? FullValue(table, column, index, shape) : CellValue{};
        case Shape::Rich:
        case Shape::SecondPhoto:
            return FullValue(table, column, index, shape);
        case Shape::Empty:
            return EmptyValue(column);
    }
    return {};
}

std::unique_ptr<TZConnection> OpenSeed(const std::string& file) {
    auto connection = std::make_unique<TZConnection>();
    connection->Protocol = "sqlite-3";
    connection->Database = file;
    connection->Connect();
    return connection;
}

}  // namespace

void CreateSeedSchema(const std::string& file, bool withMp3) { BuildSchema(*OpenSeed(file), dbtSQLite, withMp3); }

std::vector<TableRows> FillSeed(const std::string& file, bool withMp3) {
    auto connection = OpenSeed(file);
    TZQuery query(connection.get());
    Exec(query, "BEGIN");
    std::vector<TableRows> tables = FillTables(query, withMp3, Generate);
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
    std::int64_t kept = (ticks * 10 + 1) / 3;                // back to the nearest millisecond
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
    // No value of the seed is a negative zero, whose sign the comparison
    // would pass over.
    return CompareStored(column, written, stored, DateTimeKept);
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

}  // namespace tunox::test::mssql
