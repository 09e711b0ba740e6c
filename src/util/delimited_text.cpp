/*
 * Splits a text into parts and joins parts back in one quoting form, with the same blank test on
 * both sides. SplitDelimitedText walks the text once, taking one part per step; JoinDelimitedText
 * quotes exactly the parts whose bytes that walk would otherwise cut short.
 */
#include "util/delimited_text.h"

namespace tunox {

namespace {
// Bytes are compared unsigned, so bytes above 127, as in UTF-8 text, count as ordinary characters
// rather than blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter, char quote) {
    std::vector<std::string> parts;
    const std::size_t length = text.size();
    std::size_t pos = 0;
    bool afterPart = false;  // a delimiter here closes the part before it
    while (pos < length) {
        // Only one delimiter is taken per step, so in "a,,b" the second comma is left for the
        // unquoted branch, which stops on it at once and yields an empty part.
        if (afterPart && text[pos] == delimiter) ++pos;
        while (pos < length && IsBlankOrControl(text[pos])) ++pos;
        if (pos >= length) {
            // A delimiter (or blanks) at the very end: an empty last part.
            if (afterPart) parts.emplace_back();
            break;
        }
        std::string part;
        // Inside quotes, blanks and delimiters are kept; a text that ends before any closing quote
        // keeps what was read, so "\"ab" gives the part ab.
        if (text[pos] == quote) {
            ++pos;
            while (pos < length) {
                if (text[pos] == quote) {
                    // A doubled quote stands for one: the quoted text a""b gives a"b.
                    if (pos + 1 < length && text[pos + 1] == quote) {
                        part += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;  // the closing quote
                    break;
                }
                part += text[pos++];
            }
        } else {
            const std::size_t start = pos;
            while (pos < length && !IsBlankOrControl(text[pos]) && text[pos] != delimiter) ++pos;
            part.assign(text.substr(start, pos - start));
        }
        parts.push_back(std::move(part));
        while (pos < length && IsBlankOrControl(text[pos])) ++pos;
        afterPart = true;
    }
    return parts;
}

std::string JoinDelimitedText(const std::vector<std::string>& parts, char delimiter, char quote) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += delimiter;
        const std::string& part = parts[i];
        bool needsQuotes = false;
        for (char c : part)
            if (c == delimiter || c == quote || IsBlankOrControl(c)) needsQuotes = true;
        if (!needsQuotes) {
            result += part;
            continue;
        }
        result += quote;
        for (char c : part) {
            if (c == quote) result += quote;
            result += c;
        }
        result += quote;
    }
    return result;
}

}  // namespace tunox
