#include "dbaccess/drivers/mysql_session_settings.h"

#include <gtest/gtest.h>

namespace tunox {
namespace {

// Each server is sent only the limits it has: a name it does not know
// would fail every connect. (MariaDB 10.11 itself is checked against the
// real server by the backup tests.)
TEST(MysqlSessionSettings, LimitsAreClearedUnderTheNamesTheServerKnows) {
    const struct {
        const char* version;
        bool statementLimit;  // max_statement_time
        bool idleLimits;      // idle_*_transaction_timeout
        bool executionLimit;  // MySQL's max_execution_time
    } cases[] = {
        {"10.11.6-MariaDB-0+deb12u1", true, true, false},
        {"5.5.5-10.3.39-MariaDB", true, true, false},  // as libmysqlclient shows MariaDB
        {"10.2.44-MariaDB-log", true, false, false},
        {"10.0.38-MariaDB", false, false, false},
        {"8.0.36", false, false, true},
        {"5.7.8-log", false, false, true},
        {"5.7.7-rc", false, false, false},
        {"5.5.62", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string sql = MysqlSessionSettings(c.version);
        SCOPED_TRACE(std::string(c.version) + ": " + sql);
        // The same for every server.
        EXPECT_TRUE(
            sql.starts_with("SET SESSION autocommit = 1, sql_select_limit = 18446744073709551615, "
                            "wait_timeout = 31536000"));
        EXPECT_EQ(sql.find("max_statement_time = 0") != std::string::npos, c.statementLimit);
        EXPECT_EQ(sql.find("idle_readonly_transaction_timeout = 0") != std::string::npos, c.idleLimits);
        EXPECT_EQ(sql.find("max_execution_time = 0") != std::string::npos, c.executionLimit);
    }
}

}  // namespace
}  // namespace tunox
