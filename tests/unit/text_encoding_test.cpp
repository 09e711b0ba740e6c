#include "util/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tunox {
namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int value : values) text += static_cast<char>(value);
    return text;
}

TEST(TextEncoding, Guess) {
    struct Case {
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"", "utf8"},
        {"[DB]\nUser=anna\n", "utf8"},
        {std::string("a\0b", 3), "utf8"},  // NUL is ASCII
        {"K\xC3\xB6ln", "utf8"},           // two-byte character
        {"\xF0\x9F\x98\x80", "utf8"},      // four-byte character
        {"\xEF\xBB\xBF[DB]", "utf8bom"},
        {"\xFF\xFE[\0", "ucs2le"},
        {"\xFE\xFF\0[", "ucs2be"},
        {"K\xF6ln", "cp1252"},           // 8-bit umlaut
        {"abc\xC3", "cp1252"},           // sequence cut off at the end
        {"\xC0\xAF", "cp1252"},          // overlong form
        {"\xED\xA0\x80", "cp1252"},      // surrogate
        {"\xF4\x90\x80\x80", "cp1252"},  // above U+10FFFF
        {"\x80", "cp1252"},              // lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(GuessEncoding(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(TextEncoding, ConvertToUtf8) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"plain\r\n", "plain\r\n"},
        {"\xEF\xBB\xBF[DB]\r\n", "[DB]\r\n"},                                         // mark dropped
        {"K\xF6ln \xE4\xFF", "K\xC3\xB6ln \xC3\xA4\xC3\xBF"},                         // 8-bit umlauts
        {"abc\xC3", "abc\xC3\x83"},                                                   // cut-off sequence as 8-bit
        {Bytes({0xFF, 0xFE, 'A', 0, 0xE4, 0, 0xAC, 0x20}), "A\xC3\xA4\xE2\x82\xAC"},  // UTF-16LE, mark dropped
        {Bytes({0xFE, 0xFF, 0, 'A', 0, 0xE4}), "A\xC3\xA4"},                          // UTF-16BE
        {Bytes({0xFF, 0xFE, 'A', 0, 'B'}), "A"},                                      // odd last byte dropped
        {Bytes({0xFF, 0xFE}), ""},
        {Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},  // surrogate pair
        {Bytes({0xFF, 0xFE, 0x00, 0xDE, 'A', 0}),
         "\xEF\xBF\xBD"
         "A"},                                                       // unpaired low surrogate
        {Bytes({0xFF, 0xFE, 'A', 0, 0x3D, 0xD8}), "A\xEF\xBF\xBD"},  // pair cut off at the end
    };
    for (const Case& c : cases) {
        const std::string encoding = GuessEncoding(c.bytes);
        EXPECT_EQ(ConvertEncodingToUtf8(c.bytes, encoding), c.expected) << testing::PrintToString(c.bytes);
    }
}

// The bytes 80 to 9F, where Windows-1252 differs from ISO-8859-1, and the
// neighbours where the two agree again.
TEST(TextEncoding, Windows1252Characters) {
    struct Case {
        int byte;
        const char* expected;
    };
    const Case cases[] = {
        {0x7F, "\x7F"},          // last ASCII byte unchanged
        {0x80, "\xE2\x82\xAC"},  // euro sign, first of the range
        {0x81, "\xC2\x81"},      // unassigned: U+0081
        {0x83, "\xC6\x92"},      // f with hook, two bytes in UTF-8
        {0x84, "\xE2\x80\x9E"},  // low double quotation mark
        {0x8A, "\xC5\xA0"},      // S with caron
        {0x8D, "\xC2\x8D"},      // unassigned: U+008D
        {0x8F, "\xC2\x8F"},      // unassigned: U+008F
        {0x90, "\xC2\x90"},      // unassigned: U+0090
        {0x93, "\xE2\x80\x9C"},  // left double quotation mark
        {0x99, "\xE2\x84\xA2"},  // trade mark sign
        {0x9D, "\xC2\x9D"},      // unassigned: U+009D
        {0x9F, "\xC5\xB8"},      // Y with diaeresis, last of the range
        {0xA0, "\xC2\xA0"},      // no-break space: as ISO-8859-1 again
        {0xFF, "\xC3\xBF"},      // y with diaeresis
    };
    for (const Case& c : cases) {
        const std::string bytes = "a" + Bytes({c.byte, 0xFF});  // 0xFF: never UTF-8
        ASSERT_EQ(GuessEncoding(bytes), "cp1252");
        EXPECT_EQ(ConvertEncodingToUtf8(bytes, GuessEncoding(bytes)), std::string("a") + c.expected + "\xC3\xBF")
            << std::hex << c.byte;
    }
}

TEST(TextEncoding, Windows1252CommentKeepsItsCharacters) {
    const std::string bytes = "; Preis 5\x80 \x84Test\x93\r\n";
    EXPECT_EQ(ConvertEncodingToUtf8(bytes, GuessEncoding(bytes)),
              "; Preis 5\xE2\x82\xAC \xE2\x80\x9ETest\xE2\x80\x9C\r\n");
}

TEST(TextEncoding, LargeUtf16TextConvertsCompletely) {
    std::string bytes = Bytes({0xFF, 0xFE});
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        bytes += Bytes({0xAC, 0x20});  // the euro sign: 2 bytes in, 3 bytes out
        expected += "\xE2\x82\xAC";
    }
    EXPECT_EQ(ConvertEncodingToUtf8(bytes, GuessEncoding(bytes)), expected);
}

// Each byte outside a well-formed character becomes U+FFFD; whole
// characters, of any length, stay.
TEST(TextEncoding, ValidUtf8ReplacesEachStrayByte) {
    const struct {
        std::string bytes, expected;
    } cases[] = {
        {"", ""},
        {"Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80", "Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"Sicherung\xE4/x", "Sicherung\xEF\xBF\xBD/x"},
        // A character cut off at the end of a text shortened to its bytes.
        {"ab\xE4\xB8", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        // An overlong form and a surrogate are no characters.
        {"\xC0\xAF\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.expected);
}

}  // namespace
}  // namespace tunox
