/*
 * Byte-level text helpers whose case handling maps only A-Z and a-z, one byte to one byte, so
 * every case-changed copy keeps the length and byte positions of its source. The case-insensitive
 * comparison, equality test and replacement all build on that same upper-casing step. StrToIntDef
 * parses a 32-bit integer in decimal or hexadecimal and falls back to the caller's default.
 */
#include "util/text.h"

#include <cstdint>

namespace tunox {

namespace {
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string UpperCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperAscii(c);
    return result;
}

std::string LowerCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = LowerAscii(c);
    return result;
}

// Orders by upper-cased unsigned bytes, then by length: "a" against "_" compares 0x41 with 0x5F
// and gives -1, bytes from 0x80 sort after ASCII, and "ab" sorts before "abc".
int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }
bool ContainsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would be found at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty()) return std::string(text);
    std::string result;
    std::size_t pos = 0;
    // Matches never overlap because the search resumes past each hit, so replacing "aa" in "aaa"
    // with "b" gives "ba".
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        result.append(text.substr(pos, hit - pos));
        result.append(to);
    }
    result.append(text.substr(pos));
    return result;
}

std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    const std::string upperText = UpperCaseAscii(text);
    const std::string upperFrom = UpperCaseAscii(from);
    std::string result;
    std::size_t pos = 0;
    // Positions found in the upper-cased copies are valid in `text` because upper-casing changes
    // no byte count, so the unmatched parts keep their own case.
    for (std::size_t hit; (hit = upperText.find(upperFrom, pos)) != std::string::npos; pos = hit + from.size()) {
        result.append(text.substr(pos, hit - pos));
        result.append(to);
    }
    result.append(text.substr(pos));
    return result;
}

std::string Trim(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return std::string(text.substr(first, last - first));
}

int StrToIntDef(std::string_view text, int def) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing after the sign or prefix gives the default, as do empty text, "-" and "0x";
    // whitespace anywhere is an invalid digit.
    if (i >= text.size()) return def;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return def;
        value = value * base + digit;
        // Stopping above 0xFFFFFFFF after each digit keeps the next multiply within 64 bits;
        // "4294967296" returns the default at its last digit.
        if (value > 0xFFFFFFFFLL) return def;
    }
    if (base == 16) {
        // Hexadecimal texts cover the full 32 bits, as two's complement.
        const auto bits = static_cast<std::uint32_t>(value);
        // "$FFFFFFFF" reads as 0xFFFFFFFF and is reinterpreted as -1; a minus sign then negates
        // it, so "-$FFFFFFFF" gives 1.
        std::int64_t signedValue = static_cast<std::int32_t>(bits);
        if (negative) signedValue = -signedValue;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(signedValue));
    }
    if (negative) value = -value;
    // Decimal keeps the signed range: "-2147483648" is accepted, while "2147483648" gives the
    // default.
    if (value < INT32_MIN || value > INT32_MAX) return def;
    return static_cast<int>(value);
}

}  // namespace tunox
