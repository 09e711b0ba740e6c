/*
 * Tests integer parsing with a default, ASCII-only case changes and text replacement, and
 * name=value entries in TStringList.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include "util/string_list.h"

namespace tunox {
namespace {

// Anything that is not a whole signed 32-bit integer, with an optional sign and an optional "$" or
// "0x" hex prefix, yields the default -1; for example "2147483648" is one past the largest value
// and so gives -1.
TEST(StrToIntDefTest, ReadsLikePascal) {
    // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -1},
        {"$FFFFFFFF", -1},
        {"$100000000", -1},
        {"", -1},
        {" 1", -1},
        {"1 ", -1},
        {"true", -1},
        {"1.5", -1},
        {"$", -1},
        {"0x", -1},
        {"-", -1},
        {"99999999999999999999", -1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(StrToIntDef(text, -1), expected) << text;
}

// Multibyte UTF-8 letters such as ß and Ä stay unchanged. ReplaceAllText matches regardless of
// case, while ReplaceAll matches exactly and does not rescan the "%X%" it inserts.
TEST(TextTest, CaseChangesTouchOnlyAsciiLetters) {
    EXPECT_EQ(UpperCaseAscii("straße ä"), "STRAßE ä");
    EXPECT_EQ(LowerCaseAscii("ÄBC"), "Äbc");
    EXPECT_TRUE(SameText("Param", "pARAM"));
    EXPECT_FALSE(SameText("param", "params"));
    EXPECT_EQ(ReplaceAllText("a%Home%b%HOME%", "%home%", "/h"), "a/hb/h");
    EXPECT_EQ(ReplaceAll("aXbX", "X", "%X%"), "a%X%b%X%");
}

// Setting a name that differs only in case replaces the existing entry at index 0, including its
// spelling, and an empty value still counts as an entry.
TEST(StringListTest, NameValueEntries) {
    TStringList list;
    list.SetValue("connect_timeout", "5");
    list.SetValue("sslmode", "");
    list.SetValue("CONNECT_TIMEOUT", "9");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "CONNECT_TIMEOUT=9");
    EXPECT_EQ(list.Value("connect_timeout"), "9");
    EXPECT_EQ(list.Value("sslmode"), "");
    EXPECT_EQ(list.Name(1), "sslmode");
    EXPECT_EQ(list.IndexOf("SSLMODE="), 1);
}

}  // namespace
}  // namespace tunox
