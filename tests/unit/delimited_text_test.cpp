#include "util/delimited_text.h"

#include <gtest/gtest.h>

namespace tunox {
namespace {

using Parts = std::vector<std::string>;

TEST(SplitDelimitedText, SplitsLikeTheStringListDefault) {
    const struct {
        const char* text;
        Parts parts;
    } cases[] = {
        {"V4.3.26100", {"V4", "3", "26100"}},
        {"", {}},
        {"   ", {}},
        {"V4", {"V4"}},
        {"V4..1", {"V4", "", "1"}},  // two delimiters: an empty part between
        {"V4.3.", {"V4", "3", ""}},  // trailing delimiter: an empty last part
        {"V4.3. ", {"V4", "3", ""}},
        {".V4", {"", "V4"}},              // leading delimiter: an empty first part
        {"V4 .3 . 1", {"V4", "3", "1"}},  // blanks around parts are skipped
        {" V4.3.1 ", {"V4", "3", "1"}},
        {"V4 3.1", {"V4", "3", "1"}},             // a blank ends a part too
        {"V4\t3\n1", {"V4", "3", "1"}},           // so do control characters
        {"\"V4.3\".1", {"V4.3", "1"}},            // quotes group
        {"\"a \"\"b\"\"\".c", {"a \"b\"", "c"}},  // a doubled quote stands for one
        {"\"open.end", {"open.end"}},             // an unclosed quote runs to the end
        {"\"a\"b.c", {"a", "b", "c"}},
        {"V4.3.26100.1", {"V4", "3", "26100", "1"}},
        {"..", {"", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitDelimitedText(c.text, '.'), c.parts) << "text: [" << c.text << "]";
}

TEST(JoinDelimitedText, QuotesOnlyWhatWouldNotSplitBack) {
    EXPECT_EQ(JoinDelimitedText({"V4", "3"}, '.'), "V4.3");
    EXPECT_EQ(JoinDelimitedText({"V4", ""}, '.'), "V4.");
    EXPECT_EQ(JoinDelimitedText({}, '.'), "");
    EXPECT_EQ(JoinDelimitedText({"a b", "c.d", "e\"f"}, '.'), "\"a b\".\"c.d\".\"e\"\"f\"");
    const Parts parts{"a b", "c.d", "e\"f", "g"};
    EXPECT_EQ(SplitDelimitedText(JoinDelimitedText(parts, '.'), '.'), parts);
}

}  // namespace
}  // namespace tunox
