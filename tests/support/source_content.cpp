/*
 * Generates, per server, the values that fill a test source, and checks a backup against them.
 * Generate picks each cell by row shape: RichValue gives full values and EmptyValue gives those of
 * the empty row. FillSource switches foreign keys off (MariaDB) or drops them (PostgreSQL), then
 * passes Generate to FillTables as the value maker. The TableRows it returns go to
 * FirstStoredDifference, which reads the same IDs back from the backup's SQLite file and compares
 * cell by cell. StoredDateTimeText supplies what the server kept of a date-time.
 */
#include "support/source_content.h"

#include <stdexcept>

#include "database/schema/table_procedures.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/test_files.h"
#include "util/guid.h"
#include "util/text.h"

namespace tunox::test {

namespace {

using namespace cells;
using Shape = RowShape;

// Rich texts also carry both quote kinds and a backslash, so any quoting or escaping of literals
// on the way would show up as a difference.
const std::string RichText = kGermanAndCjkText + "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 'single' \"double\" back\\slash";
const std::string FourByteText = " \xF0\x9F\x98\x80\xF0\x9D\x84\x9E";  // only where the columns hold it

// The first `count` characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, int count) {
    // Counts characters, not bytes: each step takes one lead byte and then every continuation byte
    // (10xxxxxx). For the bytes 'a', 0xC3, 0xBC, 'b' and count 2 it stops after three bytes, so a
    // multi-byte character is never cut in half; a count of 0 gives an empty text.
    std::size_t at = 0;
    for (int taken = 0; at < text.size() && taken < count; ++taken) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

// A value that the column accepts whatever the shape; used for the columns
// that must not be NULL, and for the rich rows.
CellValue RichValue(const std::string& table, const TableColumn& column, int index, Shape shape, Server server) {
    const bool fourByte = server == Server::PostgreSQL;
    const std::string& type = column.type;
    if (SameText(column.name, "IDGUID")) return Text(NewGuidString());
    if (SameText(column.name, "AendDatum")) return DateTime("2024-02-29 13:45:30.250");
    // The column's position picks the value cyclically, so neighbouring columns differ: index 8
    // takes kRichIntegers[8 % 5] = -7, and for a DOUBLE kRichDoubles[8 % 7] = 1.0 / 3.0.
    if (type == "INTEGER") return Integer(kRichIntegers[index % std::size(kRichIntegers)]);
    if (type == "DOUBLE") return Real(kRichDoubles[index % std::size(kRichDoubles)]);
    if (type == "VARCHAR") {
        // Unique indexes rest on Bezeichnung: each row names itself there.
        std::string text = RichText + (fourByte ? FourByteText : "");
        if (SameText(column.name, "Bezeichnung") || SameText(column.name, "BezName"))
            text = "R" + std::to_string(RowId(shape)) + " " + text;
        return Text(Utf8Prefix(text, column.length));
    }
    if (type == "TEXT") {
        std::string text;
        for (int line = 0; line < 20; ++line)
            text += "Zeile " + std::to_string(line) + ": " + RichText + (fourByte ? FourByteText : "") + "\r\n\t";
        return Text(text);
    }
    if (type == "JSON")
        return Text(
            RichJson("Gr\xC3\xBC\xC3\x9F"
                     "e \xE4\xB8\xAD\xE6\x96\x87" +
                     (fourByte ? FourByteText : "")));
    if (type == "DATE") return Date("2024-02-29");
    if (type == "DATETIME") return DateTime("2024-02-29 13:45:30.250");
    if (type == "BLOB") {
        // Bild in foto gets about 6 MB, but 3 MB plus 17 bytes in the SecondPhoto row; every other
        // blob gets AllByteValues.
        if (table == "foto" && SameText(column.name, "Bild"))
            return Blob(shape == Shape::SecondPhoto ? SomeBytes(3 * 1024 * 1024 + 17, 2)
                                                    : SomeBytes(6 * 1024 * 1024, 1));
        return Blob(AllByteValues());
    }
    throw std::runtime_error("no generator for column type " + type);
}

// The servers declare AendDatum as a time stamp: within 1970 to 2038.
CellValue EmptyValue(const TableColumn& column) { return EmptyRowValue(column, "1970-01-02 00:00:00", -0.0); }

CellValue Generate(const std::string& table, const TableColumn& column, int index, Shape shape, Server server) {
    // ID is always the shape's number, 101 to 104, by which FirstStoredDifference finds the rows
    // again.
    if (SameText(column.name, "ID")) return Integer(RowId(shape));
    switch (shape) {
        // In the Nulls row only columns that must hold a value get one; a nullable IDGUID is left
        // NULL as well.
        case Shape::Nulls:
            // AendDatum is NOT NULL on the servers.
            if (!column.notNull && !SameText(column.name, "AendDatum")) return {};
            // Unique indexes also rest on pairs of integers (bestellproj).
            if (column.type == "INTEGER") return Integer(RowId(shape));
            return RichValue(table, column, index, shape, server);
        case Shape::Rich:
        case Shape::SecondPhoto: {
            CellValue value = RichValue(table, column, index, shape, server);
            // param rows must not look like the version or status row.
            if (table == "param" && SameText(column.name, "ParNr")) value = Integer(RowId(shape));
            return value;
        }
        case Shape::Empty: {
            CellValue value = EmptyValue(column);
            if (table == "param" && SameText(column.name, "ParNr")) value = Integer(RowId(shape));
            return value;
        }
    }
    return {};
}

// "YYYY-MM-DD HH:NN:SS.ZZZ" as the backup stores a date-time that the server
// kept: MariaDB's columns keep whole seconds only.
std::string StoredDateTimeText(const std::string& written, Server server) {
    // For "2024-02-29 13:45:30.250" this gives the same text on PostgreSQL and "2024-02-29
    // 13:45:30.000" on MariaDB. A text without a fraction gets ".000", and a longer fraction is
    // cut to three digits.
    std::string seconds = written.substr(0, 19);
    std::string fraction = written.size() > 20 ? written.substr(20) : "";
    if (server == Server::MariaDB) fraction.clear();
    fraction.resize(3, '0');
    return seconds + "." + fraction;
}

// PostgreSQL lets only a superuser switch key checks off; the owner of the
// tables may drop the keys instead.
void DropForeignKeys(TZQuery& query) {
    // All key names are read and the query closed first, because the same query then runs the
    // ALTER statements. regclass text is already quoted where PostgreSQL needs it, so only the
    // constraint name is quoted here.
    std::vector<std::pair<std::string, std::string>> keys;
    OpenSql(query, "SELECT conrelid::regclass::text AS tab, conname FROM pg_constraint WHERE contype = 'f'");
    for (; !query.Eof(); query.Next())
        keys.emplace_back(query.FieldByName("tab").AsString(), query.FieldByName("conname").AsString());
    query.Close();
    for (const auto& [table, key] : keys) Exec(query, "ALTER TABLE " + table + " DROP CONSTRAINT \"" + key + "\"");
}

}  // namespace

void BuildSourceSchema(TZConnection& connection, Server server, bool withMp3) {
    BuildSchema(connection, DbTypeOf(server), withMp3);
}

void BuildSourceWithLongHistory(TZConnection& connection, Server server) {
    BuildSourceSchema(connection, server, false);
    TZQuery query(&connection);
    // Both branches insert IDs 1 to 5000 with 90 'x' in Bezeichnung; seq_1_to_5000 is MariaDB's
    // Sequence engine table.
    Exec(query, server == Server::PostgreSQL
                    ? "INSERT INTO historie (ID, Bezeichnung) SELECT i, repeat('x', 90) FROM generate_series(1, 5000) i"
                    : "INSERT INTO historie (ID, Bezeichnung) SELECT seq, REPEAT('x', 90) FROM seq_1_to_5000");
}

void BuildSourceWithLargeMp3(TZConnection& connection, Server server, int rows) {
    BuildSourceSchema(connection, server, true);
    TZQuery query(&connection);
    const std::string n = std::to_string(rows);
    // Row i gets the MD5 hex texts of i to i+5, so the six indexed columns of a row all differ,
    // and FileTyp cycles through 0 to 6.
    Exec(query, server == Server::PostgreSQL
                    ? "INSERT INTO mp3 (ID, IDV2Artist, IDV2Album, IDV2Titel, IDV2Genre, IDV2Comment, Handbuch, "
                      "FileTyp) SELECT i, md5(i::text), md5((i + 1)::text), md5((i + 2)::text), md5((i + 3)::text), "
                      "md5((i + 4)::text), md5((i + 5)::text), i % 7 FROM generate_series(1, " +
                          n + ") i"
                    : "INSERT INTO mp3 (ID, IDV2Artist, IDV2Album, IDV2Titel, IDV2Genre, IDV2Comment, Handbuch, "
                      "FileTyp) SELECT seq, MD5(seq), MD5(seq + 1), MD5(seq + 2), MD5(seq + 3), MD5(seq + 4), "
                      "MD5(seq + 5), seq % 7 FROM seq_1_to_" +
                          n);
}

std::string HistorySelect(Server server) {
    return server == Server::PostgreSQL ? "SELECT * FROM \"historie\"" : "SELECT * FROM historie";
}

void BuildParamOnly(TZConnection& connection, Server server) {
    TZQuery query(&connection);
    CreateTableParam(query, DbTypeOf(server));
    // The SELECT only opens param's fields, so that Append and Post can write ParNr 1 as a new
    // row.
    OpenSql(query, "SELECT * FROM param WHERE ParNr=1");
    query.Append();
    query.FieldByName("ParNr").SetAsInteger(1);
    query.FieldByName("ParName").SetAsString("DB-Version");
    query.FieldByName("ValText").SetAsString("V4.3.26100");
    query.Post();
    query.Close();
}

std::vector<TableRows> FillSource(TZConnection& connection, Server server, bool withMp3) {
    TZQuery query(&connection);
    // The rows name other rows freely; the keys are the application's
    // business, not the backup's (which builds keys of its own).
    if (server == Server::MariaDB)
        Exec(query, "SET FOREIGN_KEY_CHECKS=0");
    else
        DropForeignKeys(query);

    std::vector<TableRows> tables = FillTables(
        query, withMp3, [server](const std::string& table, const TableColumn& column, int index, Shape shape) {
            return Generate(table, column, index, shape, server);
        });
    // FOREIGN_KEY_CHECKS is a session setting and is turned back on after the fill; the dropped
    // PostgreSQL keys stay dropped.
    if (server == Server::MariaDB) Exec(query, "SET FOREIGN_KEY_CHECKS=1");
    return tables;
}

std::string CompareStored(const TableColumn& column, const CellValue& generated, const StoredValue& stored,
                          Server server) {
    return CompareStored(column, generated, stored,
                         [server](const std::string& written) { return StoredDateTimeText(written, server); });
}

std::string FirstStoredDifference(RawSqlite& stored, const TableRows& table, Server server) {
    // Written rows have IDs from 101 without gaps, so foto's four rows are read as ID BETWEEN 101
    // AND 104. Ordering by ID lines them up with table.rows, and a row count that differs is
    // reported before any value.
    const auto rows = stored.Rows("SELECT * FROM `" + table.table + "` WHERE ID BETWEEN 101 AND " +
                                  std::to_string(100 + table.rows.size()) + " ORDER BY ID");
    if (rows.size() != table.rows.size())
        return table.table + ": " + std::to_string(rows.size()) + " rows stored, " + std::to_string(table.rows.size()) +
               " written";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != table.columns.size()) return table.table + ": the stored columns differ";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const std::string difference = CompareStored(table.columns[c], table.rows[r][c], rows[r][c], server);
            if (!difference.empty()) return table.table + ", row " + std::to_string(r) + ": " + difference;
        }
    }
    return "";
}

}  // namespace tunox::test
