/*
 * Exercises IniFile parsing of INI text held in memory: case-insensitive section and key lookup,
 * the rules for each kind of line, integer reading and a section's values in file order. Every
 * read takes a default, returned when the section or key is missing. The last test feeds
 * pseudo-random bytes and very long lines to show the parser keeps going and still finds keys.
 */
#include "app/ini_file.h"

#include <gtest/gtest.h>

#include <string>

namespace tunox {
namespace {

TEST(IniFile, SectionsAndKeysMatchWithoutRegardToCase) {
    // The section and key names differ in case from the lookups, and the value's surrounding
    // blanks are trimmed.
    const IniFile ini("[Db]\nPROTOCOL=mysql\nhostname = server1 \n");
    EXPECT_TRUE(ini.SectionExists("DB"));
    EXPECT_TRUE(ini.SectionExists("db"));
    EXPECT_FALSE(ini.SectionExists("DB_Properties"));
    EXPECT_EQ(ini.ReadString("DB", "Protocol", "sqlite"), "mysql");
    EXPECT_EQ(ini.ReadString("db", "HostName", "localhost"), "server1");
}

TEST(IniFile, LineRules) {
    struct Case {
        const char* text;
        const char* key;
        const char* expected;  // value read with the default "<default>"
    };
    // Each text is parsed on its own and read from section DB. An expected "<default>" means the
    // key was not found, which tells a missing key apart from an empty value.
    const Case cases[] = {
        {"[DB]\nUser=  anna  \n", "User", "anna"},                            // value trimmed
        {"[DB]\n  User  =anna\n", "User", "anna"},                            // key trimmed
        {"[DB]\r\nUser=anna\r\n", "User", "anna"},                            // CR LF
        {"[DB]\rUser=anna\r", "User", "anna"},                                // lone CR
        {"[DB]\nUser=\"anna\"\n", "User", "\"anna\""},                        // quotes stay
        {"[DB]\nUser=\n", "User", ""},                                        // present, empty
        {"[DB]\nUser=a=b\n", "User", "a=b"},                                  // first "=" splits
        {"[DB]\n;User=anna\n", "User", "<default>"},                          // comment
        {"[DB]\n   ; User=anna\n", "User", "<default>"},                      // indented comment
        {"[DB]\n#User=anna\n", "#User", "anna"},                              // "#" is no comment
        {"[DB]\nUser anna\n", "User anna", "<default>"},                      // no "=": no key
        {"User=anna\n[DB]\n", "User", "<default>"},                           // before any section
        {"[DB]\nUser=anna\nUser=bert\n", "User", "anna"},                     // first key wins
        {"[DB]\nUser=anna\n[DB]\nUser=bert\nPort=1\n", "Port", "<default>"},  // first section wins
        {"[ DB ]\nUser=anna\n", "User", "<default>"},                         // blanks belong to the name
        {"  [DB]  \nUser=anna", "User", "anna"},                              // no final line feed
        {"[DB]\n=anna\n", "", "<default>"},                                   // a key needs a name
    };
    // The "[ DB ]" case fails to match because the inner blanks stay in the name. In the duplicate
    // cases, only the first key and the first matching section count.
    for (const Case& c : cases) {
        const IniFile ini{std::string(c.text)};
        EXPECT_EQ(ini.ReadString("DB", c.key, "<default>"), c.expected) << "INI text: " << c.text;
    }
}

TEST(IniFile, BytesPassUnchanged) {
    // The explicit length 16 keeps the embedded NUL, and the value must come back as all five
    // bytes.
    const std::string text("[DB]\nUser=a\0b\xC3\xA4\n", 16);
    EXPECT_EQ(IniFile(text).ReadString("DB", "User", ""), std::string("a\0b\xC3\xA4", 5));
}

TEST(IniFile, SectionNameWithBlanksInside) {
    const IniFile ini("[My Section]\nkey=1\n");
    EXPECT_EQ(ini.ReadString("my section", "KEY", ""), "1");
}

TEST(IniFile, IntegersAreReadLikeStrToIntDef) {
    struct Case {
        const char* value;
        int expected;
    };
    // Accepted forms are an optional sign with decimal digits, or hex after $, 0x or 0X. Trailing
    // junk, a bare prefix, a fraction or anything outside the 32-bit range gives 99. So 2147483648
    // falls back, while -2147483648 is in range.
    const Case cases[] = {
        {"3307", 3307},
        {"+12", 12},
        {"-5", -5},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"", 99},
        {"abc", 99},
        {"12abc", 99},
        {"true", 99},
        {"1.5", 99},
        {"2147483647", 2147483647},
        {"2147483648", 99},
        {"-2147483648", -2147483647 - 1},
        {"99999999999", 99},
        {"$", 99},
        {"0x", 99},
    };
    for (const Case& c : cases) {
        const IniFile ini(std::string("[DB]\nPort=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("DB", "Port", 99), c.expected) << "value: " << c.value;
    }
    // A key that is absent gives the default, as an unreadable one does.
    EXPECT_EQ(IniFile("[DB]\n").ReadInteger("DB", "Port", 3306), 3306);
}

TEST(IniFile, SectionValuesInFileOrderWithDuplicates) {
    const IniFile ini(
        "[DB_Properties]\nb=2\n;c=3\na=1\nnoequals\nb=4\nempty=\n[Other]\nx=9\n[DB_Properties]\nlate=1\n");
    // Only the first DB_Properties section counts. The comment line and the line without "=" are
    // skipped, b is listed twice and the empty value is kept, so late=1 from the repeated section
    // is absent.
    const std::vector<IniFile::KeyValue> expected{{"b", "2"}, {"a", "1"}, {"b", "4"}, {"empty", ""}};
    EXPECT_EQ(ini.ReadSectionValues("db_properties"), expected);
    EXPECT_TRUE(ini.ReadSectionValues("Missing").empty());
}

TEST(IniFile, GarbageGivesNoCrashAndNoKeys) {
    std::string noise;
    unsigned state = 12345;
    // A linear congruential step yields the same 200,000 bytes on every run, so any failure
    // repeats.
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>((state >> 16) & 0xFF);
    }
    const IniFile ini(noise);
    EXPECT_EQ(ini.ReadString("DB", "Database", "d"), "d");

    const std::string longLine(10 * 1024 * 1024, 'x');
    // Two 10 MiB lines, one without "=" and one as a value, must neither hide the following key
    // nor be cut short.
    const IniFile withLongLine("[DB]\n" + longLine + "\nUser=anna\nLong=" + longLine + "\n");
    EXPECT_EQ(withLongLine.ReadString("DB", "User", ""), "anna");
    EXPECT_EQ(withLongLine.ReadString("DB", "Long", "").size(), longLine.size());
}

}  // namespace
}  // namespace tunox
