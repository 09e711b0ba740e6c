// The scrambled password of the INI key PasswordC. Any text must decode
// without failing to at most 255 bytes; and a password scrambled and
// encoded the way the Tunox application does it must come back exactly.
// The input gives a 32-bit key (its first four bytes) and then the text.

#include <cstring>

#include "app/password_c.h"
#include "fuzz_check.h"
#include "util/base64.h"

using namespace tunox;

namespace {

std::string EncodeBase64(std::string_view bytes, bool padded) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(v >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        if (rest == 2) text += kAlphabet[(v >> 6) & 63];
        if (padded) text.append(3 - rest, '=');
    }
    return text;
}

std::string Scramble(std::string bytes, std::uint32_t key) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ ((key >> (8 * (i % 4))) & 0xFF));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t key = 0;
    if (size >= 4) {
        std::memcpy(&key, data, 4);
        data += 4;
        size -= 4;
    }
    const std::string_view text = fuzz::AsText(data, size);

    // Any text: no failure, at most 255 bytes, never more than was decoded.
    const std::string password = DecodePasswordC(text, key);
    const std::string decoded = DecodeBase64(text);
    TUNOX_FUZZ_CHECK(password.size() <= 255, text);
    TUNOX_FUZZ_CHECK(password.size() + 1 <= decoded.size() || password.empty(), text);
    TUNOX_FUZZ_CHECK(decoded.size() <= text.size() * 3 / 4 + 1, text);
    if (!decoded.empty()) {
        const std::string plain = Scramble(decoded, key);
        const std::size_t length = static_cast<unsigned char>(plain[0]);
        TUNOX_FUZZ_CHECK(password == plain.substr(1, length), text);
    }

    // The round trip: the input bytes as a password (cut to 255), with and
    // without padding, with and without bytes after the password.
    const std::string secret(text.substr(0, 255));
    for (const bool padded : {true, false}) {
        for (const std::string_view tail : {std::string_view(), std::string_view("\x07tail", 5)}) {
            const std::string stored =
                EncodeBase64(Scramble(static_cast<char>(secret.size()) + secret + std::string(tail), key), padded);
            TUNOX_FUZZ_CHECK(DecodePasswordC(stored, key) == secret, stored);
        }
    }
    return 0;
}
