// A statement sent as plain text (no parameters, no result expected) whose
// rows the server cut off: the statement fails with the reason, instead of
// counting as one that returned no rows.

#include <gtest/gtest.h>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_source.h"
#include "support/stalling_proxy.h"

namespace tunox::test {
namespace {

TEST(MariaDbTextStatement, RowsCutOffFailTheStatement) {
    const ServerAccess access = ServerFromEnvironment(Server::MariaDB);
    // The server goes silent a few bytes into the rows, and the read limit ends the wait.
    const StallingProxy proxy(access.port, "SELECT REPEAT", 200);
    TZConnection connection;
    connection.Protocol = AccessProtocol(Server::MariaDB);
    connection.HostName = access.host;
    connection.Port = proxy.Port();
    connection.User = access.user;
    connection.Password = access.password;
    connection.Database = access.adminDatabase;
    connection.Properties.Add("read_timeout=1");
    connection.Connect();
    TZQuery query(&connection);
    try {
        Exec(query, "SELECT REPEAT('x', 100000) FROM seq_1_to_10");
        ADD_FAILURE() << "the statement counted as complete";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("(read_timeout)"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tunox::test
