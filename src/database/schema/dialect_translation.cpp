#include "database/schema/dialect_translation.h"

#include <string_view>
#include <vector>

#include "database/schema/sql_lines.h"
#include "util/exception.h"
#include "util/text.h"

namespace tunox {

namespace {

using Lines = std::vector<std::string>;

// The rules test where the first occurrence of a text stands, so a text that
// also occurs later does not count as "after the first character" when it
// occurs at the start.
bool Begins(const std::string& line, std::string_view text) { return line.find(text) == 0; }
bool HoldsAfterFirst(const std::string& line, std::string_view text) {
    const auto at = line.find(text);
    return at != std::string::npos && at != 0;
}
bool Holds(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

void ReplaceFirst(std::string& line, std::string_view from, std::string_view to) {
    const auto at = line.find(from);
    if (at != std::string::npos) line.replace(at, from.size(), to);
}
// Upper-casing touches only A to Z, so positions in the upper-cased copy are
// positions in the line.
void ReplaceFirstIgnoringCase(std::string& line, std::string_view from, std::string_view to) {
    const auto at = UpperCaseAscii(line).find(UpperCaseAscii(from));
    if (at != std::string::npos) line.replace(at, from.size(), to);
}

std::string TrimLeft(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && static_cast<unsigned char>(line[at]) <= ' ') ++at;
    return line.substr(at);
}

void TranslateForMySQL(Lines& lines) {
    for (auto& line : lines) {
        if (Begins(line, "ID INTEGER ")) line = "ID int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,";
        if (Begins(line, "Bild BLOB,")) line = "Bild LONGBLOB,";
        if (Begins(line, "AendDatum DATETIME"))
            ReplaceFirst(line, "AendDatum DATETIME",
                         "AendDatum timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP");
        // The first ")" closes the length of the VARCHAR.
        if (HoldsAfterFirst(line, " VARCHAR(")) ReplaceFirst(line, ")", ") COLLATE utf8_unicode_ci");
    }
}

// The table options replace the closing line, so a text that does not end
// with ");" would lose part of its definition: refused, with the column
// lines left rewritten in the query.
void CheckAndCloseForMySQL(TZQuery& query, Lines& lines) {
    if (Trim(lines.back()) != ");") {
        const std::string first = lines.front();
        SetLines(query.SQL, std::move(lines));
        throw Exception("Error: SQL must end with \");\" (" + first + ")");
    }
    lines.back() = ") ENGINE=InnoDB  DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci AUTO_INCREMENT=0;";
}

// True when no table of that name exists in any schema.
bool PostgreSQLTableIsMissing(TZQuery& query, const std::string& table) {
    SetFirstLine(query, "SELECT tablename FROM pg_tables WHERE tablename = :N1");
    query.ParamByName("N1").SetAsString(table);
    query.Open();
    const bool missing = query.IsEmpty();
    query.Close();
    return missing;
}

void TranslateForPostgreSQL(Lines& lines) {
    for (auto& line : lines) {
        if (Begins(line, "ID INTEGER ")) line = "ID SERIAL PRIMARY KEY,";
        if (Begins(line, "AendDatum DATETIME"))
            ReplaceFirstIgnoringCase(line, "AendDatum DATETIME", "AENDDATUM TIMESTAMP NOT NULL DEFAULT 'NOW'");
        if (HoldsAfterFirst(UpperCaseAscii(line), "DOUBLE"))
            ReplaceFirstIgnoringCase(line, "DOUBLE", "DOUBLE PRECISION");
        if (Holds(UpperCaseAscii(line), " DATETIME")) ReplaceFirstIgnoringCase(line, " DATETIME", " TIMESTAMP");
    }
}

constexpr std::string_view MsUnicodeText = " NVARCHAR(MAX) COLLATE Latin1_General_100_CI_AS_SC";

// Column names are quoted; a column that is neither the key nor AendDatum
// and says nothing about NULL is declared NULL, since the server's default
// for that depends on its settings.
void TranslateMsColumnLine(std::string& line) {
    bool addNull = true;
    if (Begins(line, "ID INTEGER ")) {
        line = "ID int PRIMARY KEY IDENTITY,";
        addNull = false;
    }
    if (HoldsAfterFirst(line, " VARCHAR")) {
        ReplaceFirst(line, " VARCHAR", " NVARCHAR");
        ReplaceFirst(line, ")", ") COLLATE Latin1_General_100_CI_AS_SC");
    }
    if (HoldsAfterFirst(line, " INTEGER")) ReplaceFirst(line, " INTEGER", " int");
    if (HoldsAfterFirst(line, " DATE") && !Holds(line, " DATETIME")) ReplaceFirst(line, " DATE", " DATETIME");
    if (HoldsAfterFirst(line, " BLOB")) ReplaceFirst(line, " BLOB", " VARBINARY(MAX)");
    if (HoldsAfterFirst(line, " TEXT")) ReplaceFirst(line, " TEXT", MsUnicodeText);
    if (HoldsAfterFirst(line, " DOUBLE")) ReplaceFirst(line, " DOUBLE", " DOUBLE PRECISION");
    if (HoldsAfterFirst(line, " JSON")) ReplaceFirst(line, " JSON", MsUnicodeText);
    if (Begins(line, "AendDatum DATETIME")) {
        ReplaceFirst(line, "AendDatum DATETIME", "AendDatum DATETIME NOT NULL DEFAULT GETDATE()");
        addNull = false;
    }

    std::string quoted = "\"" + TrimLeft(line);
    const auto blank = quoted.find(' ');
    if (blank != std::string::npos) {
        quoted.insert(blank, "\"");
        line = quoted;
    }

    if (addNull && !Holds(line, " NULL")) {
        const auto comma = line.find(',');
        if (comma != std::string::npos) {
            line.insert(comma, " NULL");
        } else {
            const auto bracket = line.find(')');
            if (bracket != std::string::npos && bracket + 1 == line.size()) line.insert(bracket, " NULL");
        }
    }
}

void TranslateForMsFamily(Lines& lines, const std::string& table) {
    lines.front() = "IF NOT EXISTS (SELECT * FROM sysobjects WHERE id = object_id(N'" + table +
                    "') AND OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE \"" + table + "\" (";
    for (std::size_t i = 1; i < lines.size(); ++i) TranslateMsColumnLine(lines[i]);
}

}  // namespace

bool ConvertCreateSQL(TZQuery& query, const std::string& table, TDbType dbType) {
    if (query.SQL.IsEmpty()) return true;  // callers always pass a whole text
    Lines lines = LinesOf(query.SQL);
    bool run = true;
    if (dbType == dbtMySQL) {
        TranslateForMySQL(lines);
        CheckAndCloseForMySQL(query, lines);
    } else if (dbType == dbtPostgreSQL) {
        ReplaceFirst(lines.front(), "IF NOT EXISTS ", "");
        for (auto& line : lines) line = ReplaceAll(line, " BLOB", " BYTEA");
        run = PostgreSQLTableIsMissing(query, table);
        TranslateForPostgreSQL(lines);
    } else if (IsMsFamily(dbType)) {
        TranslateForMsFamily(lines, table);
    } else {
        return true;  // SQLite, Firebird and unknown codes take the generic text
    }
    SetLines(query.SQL, std::move(lines));
    return run;
}

}  // namespace tunox
