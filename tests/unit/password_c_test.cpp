#include "app/password_c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "util/base64.h"

namespace tunox {
namespace {

constexpr std::uint32_t kBuildKey = static_cast<std::uint32_t>(TUNOX_PASSWORDC_KEY);

std::string EncodeBase64(const std::string& bytes, bool padded) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[(n >> shift) & 63];
    }
    if (i + 1 == bytes.size()) {
        const auto n = static_cast<unsigned char>(bytes[i]) << 16;
        text += alphabet[(n >> 18) & 63];
        text += alphabet[(n >> 12) & 63];
        if (padded) text += "==";
    } else if (i + 2 == bytes.size()) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        text += alphabet[(n >> 18) & 63];
        text += alphabet[(n >> 12) & 63];
        text += alphabet[(n >> 6) & 63];
        if (padded) text += "=";
    }
    return text;
}

// What the application writes: the length byte, the password and any
// trailing bytes, scrambled byte by byte with the key (low byte first).
std::string Scramble(const std::string& plain, std::uint32_t key) {
    std::string bytes = plain;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ ((key >> (8 * (i % 4))) & 0xFF));
    return bytes;
}

std::string PasswordC(const std::string& password, std::uint32_t key = kBuildKey, const std::string& trailing = "",
                      bool padded = true) {
    const std::string plain = static_cast<char>(password.size()) + password + trailing;
    return EncodeBase64(Scramble(plain, key), padded);
}

TEST(Base64, Decode) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},           {"TWFu", "Man"}, {"TWE=", "Ma"}, {"TWE", "Ma"},     {"TQ==", "M"}, {"TQ", "M"},
        {"T", ""},          {"TW Fu\n", "Man"},  {"T*W-F.u", "Man"},  {"TQ==TWFu", "M"},  {"!!!", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.expected) << c.text;
}

TEST(DecodePasswordC, Cases) {
    struct Case {
        std::string text;
        std::string expected;
        const char* why;
    };
    const std::string allBytes = [] {
        std::string s;
        for (int i = 1; i < 256; ++i) s += static_cast<char>(i);
        return s;
    }();
    const Case cases[] = {
        {"", "", "empty text"},
        {PasswordC("geheim"), "geheim", "ordinary password"},
        {PasswordC("geheim", kBuildKey, "", false), "geheim", "padding missing"},
        {PasswordC("s\xC3\xA4ure"), "s\xC3\xA4ure", "UTF-8 bytes pass unchanged"},
        {PasswordC(""), "", "length 0"},
        {PasswordC("abc", kBuildKey, "XYZ-ignored"), "abc", "bytes after the password ignored"},
        {PasswordC(allBytes), allBytes, "255 bytes, every value"},
        {EncodeBase64(Scramble(std::string("\x0A") + "abc", kBuildKey), true), "abc",
         "length byte larger than what follows: all that follows"},
        {EncodeBase64(Scramble(std::string("\x05"), kBuildKey), true), "", "only the length byte"},
        {"!!!!", "", "no Base64 characters: no bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodePasswordC(c.text), c.expected) << c.why;
}

TEST(DecodePasswordC, KeyBytesApplyLowByteFirst) {
    // A key whose four bytes differ shows whether byte i meets key byte i mod 4.
    const std::uint32_t key = 0x11223344;
    const std::string text = PasswordC("abcdefgh", key);
    EXPECT_EQ(DecodePasswordC(text, key), "abcdefgh");
    EXPECT_NE(DecodePasswordC(text, 0x44332211), "abcdefgh");
    EXPECT_EQ(PasswordCKey(), kBuildKey);
}

TEST(DecodePasswordC, NonBase64InputNeverFails) {
    const char* texts[] = {"====", "a", "ab", "\xFF\xFE", "----____", "%%%%%%%%%%%%%%%%%%%%%%"};
    for (const char* text : texts) EXPECT_NO_THROW(DecodePasswordC(text)) << text;
}

}  // namespace
}  // namespace tunox
