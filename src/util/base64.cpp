/*
 * Decodes Base64 by shifting each alphabet character's 6 bits into an accumulator and emitting a
 * byte whenever 8 bits are pending.
 */
#include "util/base64.h"

#include <cstdint>

namespace tunox {

namespace {
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string DecodeBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        if (c == '=') break;
        const int sextet = SextetOf(c);
        if (sextet < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        bitCount += 6;
        // Two characters give 12 bits, one byte and 4 left over: "TQ" is 19 and 16, and the byte
        // is (1232 >> 4) & 0xFF = 77.
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace tunox
