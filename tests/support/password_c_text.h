#pragma once
// Makes PasswordC texts the way the Tunox application writes them, for the
// tests: Base64 of the length byte, the password and any trailing bytes,
// each byte combined by exclusive or with byte (i mod 4) of the key, low
// byte first.

#include <cstdint>
#include <string>

namespace tunox::test {

inline constexpr std::uint32_t kBuildPasswordCKey = static_cast<std::uint32_t>(TUNOX_PASSWORDC_KEY);

inline std::string EncodeBase64(const std::string& bytes, bool padded = true) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < n + 1; ++k) text += alphabet[(group >> (18 - 6 * k)) & 63];
        if (padded) text.append(3 - n, '=');
    }
    return text;
}

inline std::string Scramble(const std::string& plain, std::uint32_t key) {
    std::string bytes = plain;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ ((key >> (8 * (i % 4))) & 0xFF));
    return bytes;
}

inline std::string MakePasswordC(const std::string& password, std::uint32_t key = kBuildPasswordCKey,
                                 const std::string& trailing = "", bool padded = true) {
    const std::string plain = static_cast<char>(password.size()) + password + trailing;
    return EncodeBase64(Scramble(plain, key), padded);
}

}  // namespace tunox::test
