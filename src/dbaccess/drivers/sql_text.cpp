/*
 * Builds SQL text pieces: identifiers quoted by doubling the closing character, and bytes as
 * hexadecimal digits.
 */
#include "dbaccess/drivers/sql_text.h"

namespace tunox {

std::string QuotedIdentifier(std::string_view name, char open, char close) {
    std::string quoted(1, open);
    for (char c : name) {
        if (c == close) quoted += close;
        quoted += c;
    }
    return quoted + close;
}

std::string HexDigits(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // High half of the byte first: byte 0x3A gives "3A".
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

}  // namespace tunox
