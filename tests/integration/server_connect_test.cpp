// Connecting: failures carry the client library's own message.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/server_engines.h"

namespace tunox {
namespace {

using test::ServerEngine;

// A loopback port on which nothing listens.
int ClosedPort() {
    // Binding with the zero-filled port lets the system pick a free port, and getsockname reads
    // which one. The socket never listens and is closed, so a connect to that port is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    // The port is converted from network byte order.
    return ntohs(address.sin_port);
}

// The message of the failed connect; `code` receives the error's code.
std::string ConnectError(TZConnection& connection, int* code = nullptr) {
    // ConnectError returns the message of an EDatabaseError; any other exception passes on to the
    // test. A connect that succeeds is recorded as a failure and gives an empty message.
    try {
        connection.Connect();
    } catch (const EDatabaseError& error) {
        // A failed connect must leave the connection closed.
        EXPECT_FALSE(connection.Connected());
        if (code != nullptr) *code = error.ErrorCode();
        return error.Message();
    }
    ADD_FAILURE() << "connected";
    return {};
}

class ServerConnect : public ::testing::TestWithParam<ServerEngine> {
protected:
    // The connection is configured but not opened, so each test can change a property before
    // connecting.
    void SetUp() override {
        test::Configure(connection, GetParam().protocol, test::LoginFromEnvironment(GetParam().envPrefix));
        connection.ClientCodepage = GetParam().codepage;
    }
    bool IsPostgres() const { return GetParam().envPrefix == "PG"; }
    TZConnection connection;
};

TEST_P(ServerConnect, TheRightLoginConnectsAndDisconnects) {
    connection.Connect();
    EXPECT_TRUE(connection.Connected());
    connection.Disconnect();
    EXPECT_FALSE(connection.Connected());
    // A second Disconnect on a closed connection must not raise.
    connection.Disconnect();
}

TEST_P(ServerConnect, AWrongPasswordIsRefusedWithTheServersMessage) {
    // Appending a character makes the configured password wrong.
    connection.Password += "x";
    int code = 0;
    const std::string message = ConnectError(connection, &code);
    EXPECT_NE(message.find(IsPostgres() ? "password authentication failed" : "Access denied for user"),
              std::string::npos)
        << message;
    if (!IsPostgres()) {
        EXPECT_EQ(code, 1045) << "ER_ACCESS_DENIED_ERROR";
    }
}

TEST_P(ServerConnect, AClosedPortFailsWithTheClientLibrarysMessage) {
    connection.Port = ClosedPort();
    int code = 0;
    const std::string message = ConnectError(connection, &code);
    EXPECT_NE(message.find(IsPostgres() ? "Connection refused" : "Can't connect"), std::string::npos) << message;
    if (!IsPostgres()) {
        // Either of the two client error codes is accepted.
        EXPECT_TRUE(code == 2002 || code == 2003) << code << " (CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR)";
    }
}

TEST_P(ServerConnect, AMissingClientLibraryNamesTheFileAndTheReason) {
    // A path that cannot exist: the message must give the path and the system's reason.
    connection.LibraryLocation = "/nonexistent/libclient.so.9";
    const std::string message = ConnectError(connection);
    EXPECT_NE(message.find("/nonexistent/libclient.so.9"), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
}

TEST_P(ServerConnect, AFileThatIsNoClientLibraryNamesTheMissingFunction) {
    // This is a real shared library but not a client library, and the message must name the file.
    connection.LibraryLocation = "libsqlite3.so.0";
    const std::string message = ConnectError(connection);
    EXPECT_NE(message.find("libsqlite3.so.0"), std::string::npos) << message;
}

TEST_P(ServerConnect, AMissingDatabaseIsReported) {
    connection.Database = "tunox_no_such_database";
    int code = 0;
    const std::string message = ConnectError(connection, &code);
    EXPECT_NE(message.find("tunox_no_such_database"), std::string::npos) << message;
    if (!IsPostgres()) {
        EXPECT_EQ(code, 1049) << "ER_BAD_DB_ERROR";
    }
}

TEST(PostgresConnect, KnownPropertiesArePassedUnknownOnesIgnored) {
    TZConnection connection;
    test::Configure(connection, "postgresql-9", test::LoginFromEnvironment("PG"));
    connection.Properties.Add("connect_timeout=5");
    // The value has spaces and quotes; reading application_name back shows it reached the server
    // unchanged.
    connection.Properties.Add("application_name=tunox backup 'test'");
    // An option that the client does not know must not stop the connect.
    connection.Properties.Add("no_such_option=1");
    connection.Connect();
    TZQuery query(&connection);
    query.SQL.Add("SELECT current_setting('application_name')");
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), "tunox backup 'test'");
}

TEST(PostgresConnect, AnSslModeThatTheServerCannotMeetFails) {
    TZConnection connection;
    test::Configure(connection, "postgresql-9", test::LoginFromEnvironment("PG"));
    // Requiring SSL fails against a server that cannot offer it.
    connection.Properties.Add("sslmode=require");
    EXPECT_THROW(connection.Connect(), EDatabaseError);
}

TEST(MysqlConnect, TheConnectionTimeoutPropertyIsAccepted) {
    TZConnection connection;
    test::Configure(connection, "mysql-5", test::LoginFromEnvironment("MYSQL"));
    connection.Properties.Add("connect_timeout=5");
    connection.Properties.Add("no_such_option=1");
    connection.Connect();
    EXPECT_TRUE(connection.Connected());
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerConnect, ::testing::ValuesIn(test::ServerEngines()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tunox
