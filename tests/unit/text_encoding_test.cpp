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
        {"K\xF6ln", "iso88591"},           // Latin-1 umlaut
        {"abc\xC3", "iso88591"},           // sequence cut off at the end
        {"\xC0\xAF", "iso88591"},          // overlong form
        {"\xED\xA0\x80", "iso88591"},      // surrogate
        {"\xF4\x90\x80\x80", "iso88591"},  // above U+10FFFF
        {"\x80", "iso88591"},              // lone continuation byte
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
        {"K\xF6ln \xE4\xFF", "K\xC3\xB6ln \xC3\xA4\xC3\xBF"},                         // Latin-1
        {"abc\xC3", "abc\xC3\x83"},                                                   // cut-off sequence as Latin-1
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

TEST(TextEncoding, LargeUtf16TextConvertsCompletely) {
    std::string bytes = Bytes({0xFF, 0xFE});
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        bytes += Bytes({0xAC, 0x20});  // the euro sign: 2 bytes in, 3 bytes out
        expected += "\xE2\x82\xAC";
    }
    EXPECT_EQ(ConvertEncodingToUtf8(bytes, GuessEncoding(bytes)), expected);
}

}  // namespace
}  // namespace tunox
