/*
 * Checks ParseParameters, which finds the :name parameters of a statement, and the two renderers,
 * which rebuild the text with a placeholder or a literal at each parameter's place.
 */
#include "dbaccess/sql_parameters.h"

#include <gtest/gtest.h>

namespace tunox {
namespace {

struct ParameterCase {
    const char* sql;
    bool backslashEscapes;
    std::vector<std::string> names;
    const char* question;  // rendered with ?
};

TEST(SqlParameters, FindsParametersOutsideQuotesAndComments) {
    // A colon is no parameter inside quotes of any kind, comments or dollar-quoted blocks, in a ::
    // cast or :=, or after a digit as in 10:30. A name used twice is listed twice. With
    // backslashEscapes true, 'a\' does not end the string, so :p lies inside it; with false the
    // backslash is plain and :p counts.
    const ParameterCase cases[] = {
        {"SHOW TABLES LIKE :Like1", false, {"Like1"}, "SHOW TABLES LIKE ?"},
        {"select * from t where a=:A and b = :b_2", false, {"A", "b_2"}, "select * from t where a=? and b = ?"},
        {"select ':x', \":y\", `:z`, [:w] from t where c=:c",
         false,
         {"c"},
         "select ':x', \":y\", `:z`, [:w] from t where c=?"},
        {"select 'it''s :no' , :yes", false, {"yes"}, "select 'it''s :no' , ?"},
        {"select a::int, b := 1, :p", false, {"p"}, "select a::int, b := 1, ?"},
        {"select 1 -- :c1\n, /* :c2 */ :p", false, {"p"}, "select 1 -- :c1\n, /* :c2 */ ?"},
        {"select 'a\\' , :p ' ", true, {}, "select 'a\\' , :p ' "},
        {"select 'a\\' , :p", false, {"p"}, "select 'a\\' , ?"},
        {"select $$ :no $$, $tag$ :no $tag$, :p", false, {"p"}, "select $$ :no $$, $tag$ :no $tag$, ?"},
        {"select :p, :p", false, {"p", "p"}, "select ?, ?"},
        {"select 10:30", false, {}, "select 10:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const ParsedStatement parsed = ParseParameters(c.sql, c.backslashEscapes);
        EXPECT_EQ(parsed.names, c.names);
        EXPECT_EQ(RenderWithPlaceholders(parsed, PlaceholderStyle::Question), c.question);
    }
}

TEST(SqlParameters, RendersEachStyle) {
    const ParsedStatement parsed = ParseParameters("a=:x and b=:y", false);
    // Numbered styles count from 1 in order of appearance; RenderWithLiterals pastes each given
    // text unchanged, the first for x and the second for y.
    EXPECT_EQ(RenderWithPlaceholders(parsed, PlaceholderStyle::NumberedQuestion), "a=?1 and b=?2");
    EXPECT_EQ(RenderWithPlaceholders(parsed, PlaceholderStyle::Dollar), "a=$1 and b=$2");
    EXPECT_EQ(RenderWithLiterals(parsed, {"N'1'", "NULL"}), "a=N'1' and b=NULL");
}

}  // namespace
}  // namespace tunox
