/*
 * Writes one table's planned rows as multi-row INSERT statements, with values that follow from the
 * seed, the table name and the row number. FillTable builds the column list once. It then asks a
 * RowWriter for each row's value tuple and sends the statement whenever it reaches kStatementBytes
 * or kStatementRows. RowWriter picks each value by column: the primary key takes the given ID,
 * references take a number up to the referred table's planned count, and other columns get words,
 * dates, numbers or photo bytes. Each row starts its own random stream, so its values do not
 * depend on how the rows are split into statements.
 */
#include "generator/table_filler.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "database/schema/index_catalogue.h"
#include "generator/random_source.h"
#include "util/text.h"

namespace tunox::bench {

namespace {

// Both limits are checked only after a whole row, so a statement holding a large photo can pass
// the byte limit by that row.
constexpr std::size_t kStatementBytes = 4 * 1024 * 1024;
constexpr int kStatementRows = 1000;

// Words of a parts inventory, some with letters outside ASCII so that the
// copy of UTF-8 text is measured too.
constexpr std::array<std::string_view, 40> kWords = {
    "Widerstand", "Kondensator", "Elko",      "Diode",       "Transistor", "Stecker",         "Buchse",
    "Spule",      "Relais",      "Sicherung", "Quarz",       "LED",        "Mikrocontroller", "SMD",
    "0805",       "1206",        "TO-220",    "SOT-23",      "Keramik",    "Folie",           "10k",
    "4,7µF",      "100nF",       "Lötzinn",   "Gehäuse",     "Kühlkörper", "Größe",           "Schraube",
    "Mutter",     "Kabel",       "Lüfter",    "Schalter",    "Taster",     "Potentiometer",   "Übertrager",
    "Netzteil",   "Platine",     "Regler",    "Optokoppler", "Fassung",
};

// The date-time number of 2015-01-01 and the span of days up to 2025-12-31.
constexpr double kFirstDay = 42005;
constexpr int kDays = 4017;

// PostgreSQL compares double-quoted names case-sensitively, so the name is lower-cased there.
// MySQL takes it as it stands in backquotes.
std::string QuotedName(Dialect dialect, std::string_view name) {
    if (dialect == Dialect::MySQL) return "`" + std::string(name) + "`";
    return "\"" + LowerCaseAscii(name) + "\"";
}

// A quote is doubled in both dialects, so O'Neil becomes 'O''Neil'. A backslash is doubled only
// for MySQL, which treats it as an escape in string literals.
void AppendQuoted(std::string& sql, Dialect dialect, std::string_view text) {
    sql += '\'';
    for (char c : text) {
        if (c == '\'') sql += '\'';
        if (c == '\\' && dialect == Dialect::MySQL) sql += '\\';
        sql += c;
    }
    sql += '\'';
}

// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 sequence.
void CutUtf8(std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

std::string Words(RandomSource& random, std::size_t bytes) {
    std::string text;
    // Whole words are added until the length is reached, which can overshoot by up to one word and
    // its blank. The cut then brings the text back to the length, or a little less.
    while (text.size() < bytes) {
        if (!text.empty()) text += ' ';
        text += kWords[random.Next() % kWords.size()];
    }
    CutUtf8(text, bytes);
    return text;
}

std::string Guid(RandomSource& random) {
    // The 128 random bits become a braced, upper-case text of 38 characters in 8-4-4-4-12 groups,
    // which fits the 40-byte buffer.
    const std::uint64_t a = random.Next(), b = random.Next();
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return text;
}

void AppendDate(std::string& sql, RandomSource& random, bool withTime) {
    // Civil date from a day count (days since 1970-01-01), Howard Hinnant's algorithm.
    const long days = 16436 + static_cast<long>(random.Between(0, kDays - 1));  // 2015-01-01 on
    const long z = days + 719468;
    const long era = z / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    // The algorithm counts months from March, so January and February (month <= 2) fall into the
    // following year.
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[32];
    if (withTime) {
        // The seconds of the day are split into clock fields, so 45296 gives 12:34:56.
        const long second = static_cast<long>(random.Between(0, 86399));
        std::snprintf(text, sizeof text, "'%04ld-%02ld-%02ld %02ld:%02ld:%02ld'", year, month, day, second / 3600,
                      second / 60 % 60, second % 60);
    } else {
        std::snprintf(text, sizeof text, "'%04ld-%02ld-%02ld'", year, month, day);
    }
    sql += text;
}

void AppendNumber(std::string& sql, double value, const char* format) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    sql += text;
}

// Incompressible bytes, like the JPEG data of a real photo, behind a JPEG
// start marker.
void AppendPhoto(std::string& sql, Dialect dialect, RandomSource& random, std::int64_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    // MySQL takes a hex literal X'...'; PostgreSQL takes bytea text in hex form '\x...'. Each byte
    // becomes two hex digits, so a 100 KiB photo adds 204800 characters to the statement.
    sql += dialect == Dialect::MySQL ? "X'" : "'\\x";
    const std::size_t start = sql.size();
    // Room for all the digits is made at once, and they are written in place rather than appended
    // byte by byte.
    sql.resize(start + static_cast<std::size_t>(size) * 2);
    char* out = sql.data() + start;
    std::uint64_t word = 0;
    for (std::int64_t i = 0; i < size; ++i) {
        // Each 64-bit draw gives eight bytes, lowest byte first.
        if (i % 8 == 0) word = random.Next();
        unsigned char byte = static_cast<unsigned char>(word >> (8 * (i % 8)));
        // The first four bytes are replaced, but their draw is still made, so the bytes after them
        // stay the same.
        if (i < 4)
            byte = static_cast<unsigned char>(std::array<int, 4>{0xFF, 0xD8, 0xFF, 0xE0}[static_cast<std::size_t>(i)]);
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 15];
    }
    sql += '\'';
}

// Columns of a unique index made only of references (bestellproj's pair):
// their values are spread over the combinations by row number, never drawn.
std::vector<std::string> UniqueReferencePair(const TableModel& table) {
    // The first comma splits the column list. With three or more columns, the second name keeps a
    // comma and matches no column, so only two-column unique indexes qualify. References of a
    // table to itself do not count.
    for (const IndexEntry& entry : AllIndexEntries()) {
        if (!entry.Unique || entry.Table != table.name) continue;
        const std::string columns(entry.Columns);
        const auto comma = columns.find(',');
        if (comma == std::string::npos) continue;
        std::vector<std::string> pair = {columns.substr(0, comma), columns.substr(comma + 1)};
        bool allReferences = true;
        for (const std::string& name : pair) {
            bool isReference = false;
            for (const ColumnModel& column : table.columns)
                if (SameText(column.name, name) && !column.references.empty() && column.references != table.name)
                    isReference = true;
            allReferences = allReferences && isReference;
        }
        if (allReferences) return pair;
    }
    return {};
}

class RowWriter {
public:
    // The table name's hash goes into the seed, so different tables draw different values for the
    // same row numbers. The pair is looked up once per table.
    RowWriter(Dialect dialect, const TableModel& table, const RowPlan& plan, std::uint64_t seed)
        : dialect_(dialect),
          table_(table),
          plan_(plan),
          seed_(seed ^ NameHash(table.name)),
          pair_(UniqueReferencePair(table)) {}

    void Append(std::string& sql, std::int64_t id, std::int64_t rowNumber) {
        // Row n always gets the same stream, whatever statement it lands in. rowNumber counts from
        // 1 within this fill, whatever the IDs are.
        RandomSource random(seed_ + static_cast<std::uint64_t>(rowNumber) * 0xD1B54A32D192ED03ULL);
        sql += '(';
        for (std::size_t c = 0; c < table_.columns.size(); ++c) {
            if (c > 0) sql += ',';
            AppendValue(sql, table_.columns[c], random, id, rowNumber);
        }
        sql += ')';
    }

private:
    void AppendValue(std::string& sql, const ColumnModel& column, RandomSource& random, std::int64_t id,
                     std::int64_t rowNumber) {
        // The ID comes from FillTable, which continues after the table's highest existing ID.
        if (column.primaryKey) {
            sql += std::to_string(id);
            return;
        }
        if (!column.references.empty()) {
            AppendReference(sql, column, random, rowNumber);
            return;
        }
        const bool isBezeichnung = SameText(column.name, "Bezeichnung");
        if (column.type == ColumnType::Blob) {
            if (table_.name == "foto" && SameText(column.name, "Bild"))
                AppendPhoto(sql, dialect_, random, plan_.photoSizes[static_cast<std::size_t>(rowNumber - 1)]);
            else
                sql += "NULL";
            return;
        }
        // Optional columns are often left empty, as in a real inventory.
        const int nullChance = column.type == ColumnType::Text ? 70 : column.type == ColumnType::Json ? 85 : 35;
        const bool alwaysSet = isBezeichnung || SameText(column.name, "IDGUID") || SameText(column.name, "AendDatum");
        if (!column.notNull && !alwaysSet && random.Chance(nullChance)) {
            sql += "NULL";
            return;
        }
        switch (column.type) {
            case ColumnType::Integer:
                if (table_.name == "param" && SameText(column.name, "ParNr"))
                    sql += std::to_string(100 + rowNumber);  // clear of the version and status rows
                else
                    sql += std::to_string(SameText(column.name, "Geloescht") ? 0 : random.Between(0, 999));
                break;
            case ColumnType::Double:
                // IDGUIDT is a date-time number with whole seconds from kFirstDay over kDays days.
                // A draw of 43200 gives 42005.5. Other doubles run from 0.00 to 99999.99 in steps
                // of 0.01.
                if (SameText(column.name, "IDGUIDT"))
                    AppendNumber(sql, kFirstDay + static_cast<double>(random.Between(0, kDays * 86400LL)) / 86400.0,
                                 "%.9f");
                else
                    AppendNumber(sql, static_cast<double>(random.Between(0, 9999999)) / 100.0, "%.2f");
                break;
            case ColumnType::Varchar: {
                std::string text;
                if (SameText(column.name, "IDGUID")) {
                    text = Guid(random);
                } else if (isBezeichnung) {
                    // The row number makes it unique, as the unique indexes want.
                    text = std::to_string(rowNumber) + " " +
                           Words(random, static_cast<std::size_t>(random.Between(8, 40)));
                } else {
                    text = Words(random, static_cast<std::size_t>(random.Between(3, 30)));
                }
                // The cut counts bytes, so text with multi-byte letters holds fewer characters
                // than the declared length.
                CutUtf8(text, static_cast<std::size_t>(column.length));
                AppendQuoted(sql, dialect_, text);
                break;
            }
            case ColumnType::Text:
                AppendQuoted(sql, dialect_, Words(random, static_cast<std::size_t>(random.Between(20, 400))));
                break;
            case ColumnType::Date:
                AppendDate(sql, random, false);
                break;
            case ColumnType::DateTime:
                AppendDate(sql, random, true);
                break;
            case ColumnType::Json:
                // The JSON is written by hand; none of the words holds a quote or backslash, so no
                // escaping is needed.
                sql += "'{\"n\": " + std::to_string(random.Between(0, 99999)) + ", \"t\": \"" +
                       std::string(kWords[random.Next() % kWords.size()]) + "\"}'";
                break;
            case ColumnType::Blob:
                break;
        }
    }

    void AppendReference(std::string& sql, const ColumnModel& column, RandomSource& random, std::int64_t rowNumber) {
        // Only earlier row numbers are chosen, and row 1 is always NULL. About 30 of 100 later
        // rows get a parent.
        if (column.references == table_.name) {
            // A tree: some rows hang below an earlier one.
            if (rowNumber > 1 && random.Chance(30))
                sql += std::to_string(random.Between(1, rowNumber - 1));
            else
                sql += "NULL";
            return;
        }
        const std::int64_t targets = PlannedRows(plan_, column.references);
        // Row numbers are spread over the combinations. With 3 rows in the first target, rows 1 to
        // 6 give (1,1), (2,1), (3,1), (1,2), (2,2), (3,2), so no pair repeats while FillTable
        // keeps the count within first × targets.
        if (!pair_.empty() && (SameText(column.name, pair_[0]) || SameText(column.name, pair_[1]))) {
            const std::int64_t first = PlannedRows(plan_, ReferenceOf(pair_[0]));
            const std::int64_t n = rowNumber - 1;
            sql += std::to_string(SameText(column.name, pair_[0]) ? n % first + 1 : n / first % targets + 1);
            return;
        }
        // A table with no planned rows, such as foto with --photo-mb 0, can only be referred to by
        // NULL. Nullable references are otherwise NULL about one time in four.
        if (targets == 0 || (!column.notNull && random.Chance(25))) {
            sql += "NULL";
            return;
        }
        sql += std::to_string(random.Between(1, targets));
    }

    // Finds the table that the named pair column refers to, for the size of the first pair
    // dimension.
    std::string ReferenceOf(const std::string& name) const {
        for (const ColumnModel& column : table_.columns)
            if (SameText(column.name, name)) return column.references;
        return {};
    }

    Dialect dialect_;
    const TableModel& table_;
    const RowPlan& plan_;
    std::uint64_t seed_;
    std::vector<std::string> pair_;
};

// The text is moved into the query. The clear is still needed, since a moved-from string is left
// valid but not necessarily empty.
void Execute(TZQuery& query, std::string& sql) {
    query.SQL.Clear();
    query.SQL.Add(std::move(sql));
    query.ExecSQL();
    sql.clear();
}

}  // namespace

std::int64_t PlannedRows(const RowPlan& plan, const std::string& table) {
    // foto's count is its number of planned photos. A table missing from the plan counts as 0.
    if (table == "foto") return static_cast<std::int64_t>(plan.photoSizes.size());
    const auto found = plan.rows.find(table);
    return found == plan.rows.end() ? 0 : found->second;
}

FillResult FillTable(TZQuery& query, Dialect dialect, const TableModel& table, const RowPlan& plan, std::uint64_t seed,
                     std::int64_t firstId) {
    std::int64_t rows = PlannedRows(plan, table.name);
    const std::vector<std::string> pair = UniqueReferencePair(table);
    if (!pair.empty()) {
        // No more rows than there are distinct pairs.
        std::int64_t combinations = 1;
        for (const std::string& name : pair)
            for (const ColumnModel& column : table.columns)
                if (SameText(column.name, name)) combinations *= PlannedRows(plan, column.references);
        // Ten planned rows over 3 × 2 targets are cut to 6, since a seventh row would repeat the
        // pair (1,1).
        if (rows > combinations) rows = combinations;
    }

    // The column list follows the model's order, the same order in which Append writes each
    // tuple's values.
    std::string head = "INSERT INTO " + QuotedName(dialect, table.name) + " (";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0) head += ',';
        head += QuotedName(dialect, table.columns[c].name);
    }
    head += ") VALUES ";

    RowWriter writer(dialect, table, plan, seed);
    FillResult result;
    std::string sql;
    int inStatement = 0;
    // n is the row number from 1, and the ID is firstId + n − 1, so with firstId 1 the two agree.
    for (std::int64_t n = 1; n <= rows; ++n) {
        sql += inStatement == 0 ? head : std::string(",");
        writer.Append(sql, firstId + n - 1, n);
        ++inStatement;
        if (sql.size() >= kStatementBytes || inStatement >= kStatementRows) {
            result.statementBytes += static_cast<std::int64_t>(sql.size());
            Execute(query, sql);
            inStatement = 0;
        }
    }
    // Sends the rows left over after the last full statement; with zero rows no statement is sent.
    if (inStatement > 0) {
        result.statementBytes += static_cast<std::int64_t>(sql.size());
        Execute(query, sql);
    }
    // Reports the rows actually written, after any pair cap.
    result.rows = rows;
    return result;
}

}  // namespace tunox::bench
