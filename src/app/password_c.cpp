/*
 * Unscrambles the PasswordC value with a key fixed at build time; the build stops unless that key
 * is defined.
 */
#include "app/password_c.h"

#include "util/base64.h"

#ifndef TUNOX_PASSWORDC_KEY
#error "TUNOX_PASSWORDC_KEY must be set by the build"
#endif

namespace tunox {

std::uint32_t PasswordCKey() { return static_cast<std::uint32_t>(TUNOX_PASSWORDC_KEY); }

std::string DecodePasswordC(std::string_view text, std::uint32_t key) {
    if (text.empty()) return {};
    std::string bytes = DecodeBase64(text);
    if (bytes.empty()) return {};
    // Byte i uses key byte i % 4, lowest first: byte 5 uses bits 8 to 15 of the key.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ ((key >> (8 * (i % 4))) & 0xFF));
    // substr clamps its count, so a length byte of 10 with only 4 bytes after it returns those 4.
    const std::size_t length = static_cast<unsigned char>(bytes[0]);
    return bytes.substr(1, length);
}

std::string DecodePasswordC(std::string_view text) { return DecodePasswordC(text, PasswordCKey()); }

}  // namespace tunox
