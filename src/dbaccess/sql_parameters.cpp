/*
 * Splits statement text at its ":Name" parameters and rebuilds it with a driver's placeholders or
 * with literal values. ParseParameters walks the text once. It copies string literals, quoted
 * identifiers, dollar-quoted bodies and comments whole into the current piece, and it cuts a new
 * piece at each parameter. The render functions then put pieces and parameters back together, with
 * one placeholder or literal for each occurrence of a name.
 */
#include "dbaccess/sql_parameters.h"

#include <cctype>

namespace tunox {

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Index just past the quoted run that starts at `i` with `open`.
std::size_t SkipQuoted(std::string_view sql, std::size_t i, char close, bool backslashEscapes) {
    ++i;
    while (i < sql.size()) {
        const char c = sql[i];
        // With backslash escapes on, a backslash inside a single-quoted literal hides the next
        // character, so 'it\'s' does not end at the escaped quote.
        if (backslashEscapes && c == '\\' && close == '\'') {
            i += 2;
            continue;
        }
        ++i;
        if (c == close) {
            // A doubled closing quote stands for the quote itself.
            if (i < sql.size() && sql[i] == close) {
                ++i;
                continue;
            }
            return i;
        }
    }
    return sql.size();
}

// PostgreSQL's $tag$ ... $tag$ quoting; returns `i` unchanged when none starts here.
std::size_t SkipDollarQuoted(std::string_view sql, std::size_t i) {
    std::size_t j = i + 1;
    while (j < sql.size() && IsNameChar(sql[j])) ++j;
    if (j >= sql.size() || sql[j] != '$') return i;
    // A digit right after "$" makes $1$ no tag; the empty tag "$$" is still taken, since this
    // check needs at least one name character.
    if (j > i + 1 && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) return i;  // $1 is a placeholder
    const std::string_view tag = sql.substr(i, j - i + 1);
    const std::size_t end = sql.find(tag, j + 1);
    // An unclosed dollar quote swallows the rest of the text, as unclosed quotes and block
    // comments do.
    return end == std::string_view::npos ? sql.size() : end + tag.size();
}

}  // namespace

ParsedStatement ParseParameters(std::string_view sql, bool backslashEscapes) {
    ParsedStatement result;
    std::string current;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        std::size_t next = i + 1;
        if (c == '\'' || c == '"' || c == '`') {
            next = SkipQuoted(sql, i, c, backslashEscapes);
        } else if (c == '[') {
            next = SkipQuoted(sql, i, ']', false);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // A line comment stops before its line break, which the next pass copies as ordinary
            // text.
            next = sql.find('\n', i);
            next = next == std::string_view::npos ? sql.size() : next;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            next = sql.find("*/", i + 2);
            next = next == std::string_view::npos ? sql.size() : next + 2;
        } else if (c == '$') {
            next = SkipDollarQuoted(sql, i);
            if (next == i) next = i + 1;
        } else if (c == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) ++end;
            // Example: "id = :Id or p = :Id" gives pieces "id = ", " or p = ", "" and names Id,
            // Id.
            result.pieces.push_back(std::move(current));
            current.clear();
            result.names.emplace_back(sql.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        current.append(sql.substr(i, next - i));
        i = next;
    }
    result.pieces.push_back(std::move(current));
    return result;
}

std::string RenderWithPlaceholders(const ParsedStatement& statement, PlaceholderStyle style) {
    std::string text = statement.pieces[0];
    for (std::size_t n = 0; n < statement.names.size(); ++n) {
        switch (style) {
            case PlaceholderStyle::Question:
                text += '?';
                break;
            case PlaceholderStyle::NumberedQuestion:
                // Numbers count occurrences, not names: a name used twice gets ?1 and ?2.
                text += '?' + std::to_string(n + 1);
                break;
            case PlaceholderStyle::Dollar:
                text += '$' + std::to_string(n + 1);
                break;
            case PlaceholderStyle::Literal:
                text += "NULL";
                break;
        }
        text += statement.pieces[n + 1];
    }
    return text;
}

std::string RenderWithLiterals(const ParsedStatement& statement, const std::vector<std::string>& literals) {
    std::string text = statement.pieces[0];
    for (std::size_t n = 0; n < statement.names.size(); ++n) {
        // at throws std::out_of_range when fewer literals than names are given; extra literals are
        // ignored.
        text += literals.at(n);
        text += statement.pieces[n + 1];
    }
    return text;
}

std::string RenderWithLiterals(const ParsedStatement& statement, std::span<const BoundValue> values,
                               const std::function<std::string(const BoundValue&)>& literalOf) {
    std::vector<std::string> literals;
    literals.reserve(values.size());
    for (const BoundValue& value : values) literals.push_back(literalOf(value));
    return RenderWithLiterals(statement, literals);
}

}  // namespace tunox
