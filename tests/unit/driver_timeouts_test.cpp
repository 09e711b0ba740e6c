/*
 * Checks how a driver reads a timeout in seconds from a list of name=value properties, and the
 * text of the error raised when the server stays silent past that limit.
 */
#include "dbaccess/drivers/driver_timeouts.h"

#include <gtest/gtest.h>

namespace tunox {
namespace {

TEST(DriverTimeouts, APropertyGivesWholeSecondsElseTheDefault) {
    const struct {
        std::vector<std::string> entries;
        int expected;
    } cases[] = {
        {{}, 600},
        {{"read_timeout=5"}, 5},
        {{" READ_TIMEOUT = 7 "}, 7},  // name in any letter case, blanks around
        {{"read_timeout=0"}, 0},      // no limit
        {{"read_timeout="}, 600},
        {{"read_timeout=abc"}, 600},
        {{"read_timeout=-1"}, 600},
        {{"read_timeout=2.5"}, 600},
        {{"read_timeout=99999999999"}, 600},
        {{"read_timeout=5", "read_timeout=9"}, 9},  // the last one counts
        {{"read_timeout=5", "read_timeout=x"}, 600},
        {{"connect_timeout=5", "query_timeout=3"}, 600},
    };
    for (const auto& c : cases) {
        TStringList properties;
        for (const auto& entry : c.entries) properties.Add(entry);
        // Only a non-negative whole number that fits is taken. If the last matching entry is
        // malformed, the default 600 comes back even when an earlier entry was valid, and other
        // property names are ignored.
        EXPECT_EQ(TimeoutSeconds(properties, "read_timeout", 600), c.expected) << properties.Text();
    }
}

TEST(DriverTimeouts, TheMessageNamesTheLimitAndItsProperty) {
    EXPECT_EQ(InactivityTimeoutMessage(2, "query_timeout"),
              "Timeout: the server sent nothing for 2 seconds (query_timeout)");
}

}  // namespace
}  // namespace tunox
