#pragma once
// The scrambled password of the INI key PasswordC, which the Tunox
// application writes: Base64 of a byte string whose byte i is combined by
// exclusive or with byte (i mod 4) of a 32-bit key (least significant byte
// first); unscrambled, the first byte is the password's length N and the N
// bytes after it are the password.

#include <cstdint>
#include <string>
#include <string_view>

namespace tunox {

// The key that this build shares with the application (build setting
// TUNOX_PASSWORDC_KEY).
std::uint32_t PasswordCKey();

// The password that `text` holds: empty for an empty text or no decoded
// bytes; when fewer than N bytes follow the length byte, all that follow.
std::string DecodePasswordC(std::string_view text, std::uint32_t key);
std::string DecodePasswordC(std::string_view text);

}  // namespace tunox
