/*
 * Tests DecodePasswordC and the Base64 decoder it builds on. DecodePasswordC Base64-decodes a
 * text, combines each byte with a four-byte key, and reads a length byte followed by the password.
 * Most texts come from the tests' own encoder, so those checks are round trips. A second set was
 * worked out by hand, so the decoder is not checked only against that encoder. The cases cover
 * loose Base64, missing padding, length bytes that disagree with the data, and the order in which
 * the key bytes are applied.
 */
#include "app/password_c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/password_c_text.h"
#include "util/base64.h"

namespace tunox {
namespace {

using test::EncodeBase64;
using test::Scramble;
// The key that PasswordCKey() must report, checked at the end of KeyBytesApplyLowByteFirst.
constexpr std::uint32_t kBuildKey = test::kBuildPasswordCKey;

// By default the text uses the build key, has nothing after the password, and is padded Base64;
// trailing bytes go inside the encoded text after the password.
std::string PasswordC(const std::string& password, std::uint32_t key = kBuildKey, const std::string& trailing = "",
                      bool padded = true) {
    return test::MakePasswordC(password, key, trailing, padded);
}

TEST(Base64, Decode) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // Padding is optional and characters outside the alphabet are skipped. A single leftover
    // character gives no byte. Decoding ends at the first "=", so "TQ==TWFu" yields only "M".
    const Case cases[] = {
        {"", ""},  {"TWFu", "Man"},    {"TWE=", "Ma"},     {"TWE", "Ma"},     {"TQ==", "M"}, {"TQ", "M"},
        {"T", ""}, {"TW Fu\n", "Man"}, {"T*W-F.u", "Man"}, {"TQ==TWFu", "M"}, {"!!!", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.expected) << c.text;
}

TEST(DecodePasswordC, Cases) {
    struct Case {
        std::string text;
        std::string expected;
        const char* why;
    };
    // Bytes 1 through 255: the longest password one length byte can describe.
    const std::string allBytes = [] {
        std::string s;
        for (int i = 1; i < 256; ++i) s += static_cast<char>(i);
        return s;
    }();
    // The two cases built with Scramble bypass the length the encoder would write. 0x0A claims 10
    // bytes where only 3 follow, and the decoder returns those 3.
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

TEST(DecodePasswordC, TextsWorkedOutByHandWithTheDefaultKey) {
    // Independent of the tests' encoder: Base64 decoded by hand, each byte
    // combined with the default key 0x5A3C96E1 low byte first (E1 96 3C 5A).
    // "5MJJNI7u" is E4 C2 49 34 8E EE, which gives 05 'T' 'u' 'n' 'o' 'x'.
    constexpr std::uint32_t kDefaultKey = 0x5A3C96E1;
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"5+VZOZPzSA==", "secret"},
        {"5MJJNI7u", "Tunox"},
        {"5vFZMoT/UXs=", "geheim!"},
        {"4Q==", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodePasswordC(c.text, kDefaultKey), c.expected) << c.text;
}

TEST(DecodePasswordC, KeyBytesApplyLowByteFirst) {
    // A key whose four bytes differ shows whether byte i meets key byte i mod 4.
    const std::uint32_t key = 0x11223344;
    const std::string text = PasswordC("abcdefgh", key);
    EXPECT_EQ(DecodePasswordC(text, key), "abcdefgh");
    // Reversing the key's byte order pairs each text byte with a different key byte, so decoding
    // must not give the password back.
    EXPECT_NE(DecodePasswordC(text, 0x44332211), "abcdefgh");
    EXPECT_EQ(PasswordCKey(), kBuildKey);
}

TEST(DecodePasswordC, NonBase64InputNeverFails) {
    const char* texts[] = {"====", "a", "ab", "\xFF\xFE", "----____", "%%%%%%%%%%%%%%%%%%%%%%"};
    // Only the absence of an exception is checked here, not the decoded result.
    for (const char* text : texts) EXPECT_NO_THROW(DecodePasswordC(text)) << text;
}

}  // namespace
}  // namespace tunox
