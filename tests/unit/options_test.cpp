/*
 * Tests how CommandLine checks and looks up options in argument lists built in place. CheckOptions
 * takes a string of allowed letters and a list of long names. It returns the text of the first
 * error it meets, or an empty text when every argument passes. HasOption and GetOptionValue then
 * find an option by its letter or its long name. The cases pin down several rules: a letter counts
 * only when it stands alone after one dash, a long name counts only as written, a value follows
 * only the letter form, and the last occurrence wins.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace tunox {
namespace {

// Long names must match exactly, case included, so "--Help" is rejected below.
const std::vector<std::string> kLongNames = {"help", "backup", "ini", "verbose", "count"};

// CheckOptions takes its allowed letters from this string; "?" is among them, so "-?" passes like
// any letter.
std::string Check(std::vector<std::string> arguments) {
    return CommandLine(std::move(arguments)).CheckOptions("hbivc?", kLongNames);
}

TEST(OptionCheckTest, ReportsTheFirstErrorWithItsPosition) {
    // Positions count from 1. Words without a dash, such as "stray" or an empty argument, pass. A
    // group of letters is checked one letter at a time: "-help" fails at "e" because "h" is
    // allowed. "--nope=1" is reported by its name alone.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"-h"}, ""},
        {{"-?"}, ""},
        {{"--help"}, ""},
        {{"-hv"}, ""},
        {{"-b", "file", "-c", "3", "stray"}, ""},
        {{"--backup", "x.sq3"}, ""},
        {{"-x"}, "Invalid option at position 1: \"x\""},
        {{"-h", "-x"}, "Invalid option at position 2: \"x\""},
        {{"-"}, "Invalid option at position 1: \"-\""},
        {{"-help"}, "Invalid option at position 1: \"e\""},
        {{"-ini"}, "Invalid option at position 1: \"n\""},
        {{"-H"}, "Invalid option at position 1: \"H\""},
        {{"--"}, "Invalid option at position 1: \"\""},
        {{"--Help"}, "Invalid option at position 1: \"Help\""},
        {{"-b", "x", "--backup=y.sq3"}, "Option at position 3 does not allow an argument: backup"},
        {{"--nope=1", "-x"}, "Invalid option at position 1: \"nope\""},
        {{"", "-v"}, ""},
    };
    for (const auto& [arguments, expected] : cases) {
        std::string joined;
        // Brackets make an empty argument visible in the failure message.
        for (const auto& a : arguments) joined += "[" + a + "]";
        EXPECT_EQ(Check(arguments), expected) << joined;
    }
}

TEST(OptionLookupTest, LastOccurrenceAndValueRules) {
    const CommandLine line({"-b", "first.sq3", "-v", "-b", "second.sq3", "-c", "3"});
    EXPECT_EQ(line.GetOptionValue('b', "backup"), "second.sq3");
    EXPECT_EQ(line.GetOptionValue('c', "count"), "3");
    EXPECT_TRUE(line.HasOption('v', "verbose"));
    EXPECT_FALSE(line.HasOption('h', "help"));
    EXPECT_FALSE(line.HasOption('i', "ini"));
}

// A value is taken only from a next argument that exists and does not start with a dash.
TEST(OptionLookupTest, ValueIsEmptyWhenTheNextArgumentIsAnOption) {
    const CommandLine line({"-b", "-v"});
    EXPECT_EQ(line.GetOptionValue('b', "backup"), "");
    EXPECT_TRUE(line.HasOption('v', "verbose"));
    EXPECT_EQ(CommandLine({"-b"}).GetOptionValue('b', "backup"), "");
}

TEST(OptionLookupTest, LongFormsNameTheOptionButCarryNoValue) {
    const CommandLine line({"--backup", "x.sq3", "--verbose", "--help"});
    EXPECT_TRUE(line.HasOption('b', "backup"));
    EXPECT_EQ(line.GetOptionValue('b', "backup"), "");
    EXPECT_TRUE(line.HasOption('v', "verbose"));
    EXPECT_TRUE(line.HasOption('h', "help"));
}

// "-hv" passes CheckOptions but names neither letter for lookup; the one-string HasOption overload
// finds "?".
TEST(OptionLookupTest, GroupedLettersNameNoneOfTheirLetters) {
    const CommandLine line({"-hv"});
    EXPECT_FALSE(line.HasOption('h', "help"));
    EXPECT_FALSE(line.HasOption('v', "verbose"));
    EXPECT_TRUE(CommandLine({"-?"}).HasOption("?"));
}

// Although "--backup" comes last, the letter form is found first, and only it carries a value.
TEST(OptionLookupTest, LetterIsLookedForBeforeTheLongName) {
    // The letter wins even when the long form comes later.
    const CommandLine line({"-b", "letter.sq3", "--backup"});
    EXPECT_EQ(line.GetOptionValue('b', "backup"), "letter.sq3");
}

}  // namespace
}  // namespace tunox
