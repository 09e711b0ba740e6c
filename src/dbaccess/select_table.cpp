/*
 * Finds the table that a single-table SELECT reads from. It scans for the first FROM outside
 * quoted runs and parentheses, then reads the dotted, possibly quoted name after it. The statement
 * is refused when a comma or a join word follows that name.
 */
#include "dbaccess/select_table.h"

#include <cctype>

#include "util/text.h"

namespace tunox {

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
// Bytes with the high bit set count as word characters, so every byte of a multi-byte UTF-8
// character stays inside a bare name.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80); }

std::size_t SkipBlanks(std::string_view sql, std::size_t i) {
    while (i < sql.size() && IsBlank(sql[i])) ++i;
    return i;
}

char ClosingQuote(char open) {
    switch (open) {
        case '`':
            return '`';
        case '"':
            return '"';
        case '[':
            return ']';
        default:
            return 0;
    }
}

// One name part at `i`: quoted or bare. Returns the index past it.
std::size_t ReadNamePart(std::string_view sql, std::size_t i, std::string& name, bool& quoted) {
    name.clear();
    const char close = i < sql.size() ? ClosingQuote(sql[i]) : 0;
    if (close != 0) {
        quoted = true;
        ++i;
        while (i < sql.size()) {
            if (sql[i] == close) {
                // A doubled closing quote stands for one: [a]]b] reads as a]b.
                if (i + 1 < sql.size() && sql[i + 1] == close) {
                    name += close;
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            name += sql[i++];
        }
        return std::string_view::npos;  // unterminated
    }
    quoted = false;
    while (i < sql.size() && IsWordChar(sql[i])) name += sql[i++];
    return name.empty() ? std::string_view::npos : i;
}

}  // namespace

std::optional<SelectTable> TableOfSelect(std::string_view sql) {
    std::size_t i = SkipBlanks(sql, 0);
    // The statement must begin, after blanks, with SELECT in any letter case; one that opens with
    // WITH or a parenthesis gives nothing.
    if (!SameText(sql.substr(i, 6), "select")) return std::nullopt;
    // Find the first FROM outside quotes and parentheses.
    int depth = 0;
    std::size_t from = std::string_view::npos;
    for (i += 6; i < sql.size(); ++i) {
        const char c = sql[i];
        // A quoted run is skipped to its next closing character, so a FROM inside a literal or a
        // quoted name is never matched; an unclosed run gives nothing.
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const std::size_t end = sql.find(close, i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            i = end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && (c == 'f' || c == 'F') && IsBlank(sql[i - 1]) && SameText(sql.substr(i, 4), "from") &&
                   (i + 4 >= sql.size() || !IsWordChar(sql[i + 4]))) {
            // FROM counts only after a blank and before a non-word character: "select a from t"
            // matches, while "xfrom" and "fromage" do not.
            from = i + 4;
            break;
        }
    }
    if (from == std::string_view::npos) return std::nullopt;
    const std::size_t start = SkipBlanks(sql, from);
    SelectTable table;
    std::size_t end = ReadNamePart(sql, start, table.name, table.quoted);
    if (end == std::string_view::npos) return std::nullopt;
    // Each part of a dotted name overwrites name and quoted, so main."T" gives name T, quoted true
    // and asWritten main."T".
    while (end < sql.size() && sql[end] == '.') {
        end = ReadNamePart(sql, end + 1, table.name, table.quoted);
        if (end == std::string_view::npos) return std::nullopt;
    }
    table.asWritten = std::string(sql.substr(start, end - start));
    // A join or a second table after a comma is no single-table statement.
    const std::size_t after = SkipBlanks(sql, end);
    if (after < sql.size() && sql[after] == ',') return std::nullopt;
    std::string nextWord;
    for (std::size_t k = after; k < sql.size() && IsWordChar(sql[k]); ++k) nextWord += sql[k];
    if (SameText(nextWord, "join") || SameText(nextWord, "inner") || SameText(nextWord, "left") ||
        SameText(nextWord, "right") || SameText(nextWord, "cross") || SameText(nextWord, "full") ||
        SameText(nextWord, "natural"))
        return std::nullopt;
    return table;
}

}  // namespace tunox
