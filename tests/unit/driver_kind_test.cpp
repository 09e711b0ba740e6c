/*
 * Checks how a protocol name picks a database driver, and what a connection does when no driver
 * fits. The table test passes names straight to DriverKindOfProtocol. The connect test goes
 * through TZConnection, which must throw an EDatabaseError that quotes the name and must stay
 * unconnected.
 */
#include "dbaccess/driver_kind.h"

#include <gtest/gtest.h>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"

namespace tunox {
namespace {

TEST(DriverKind, ProtocolNamesSelectTheirDriver) {
    // Letter case and a trailing version or suffix do not change the kind. A shortened name such
    // as "postgres" and an empty name both give DriverKind::None.
    const std::pair<const char*, DriverKind> cases[] = {
        {"sqlite", DriverKind::Sqlite},         {"SQLite-3", DriverKind::Sqlite},
        {"mariadb", DriverKind::MySql},         {"MariaDB-10", DriverKind::MySql},
        {"mysql", DriverKind::MySql},           {"mysql-5", DriverKind::MySql},
        {"postgresql", DriverKind::PostgreSql}, {"PostgreSQL-9", DriverKind::PostgreSql},
        {"OleDB", DriverKind::DbLibrary},       {"FreeTDS_MsSQL>=2005", DriverKind::DbLibrary},
        {"mssql", DriverKind::DbLibrary},       {"", DriverKind::None},
        {"postgres", DriverKind::None},         {"firebird", DriverKind::None},
    };
    for (const auto& [protocol, kind] : cases) {
        SCOPED_TRACE(protocol);
        EXPECT_EQ(DriverKindOfProtocol(protocol), kind);
    }
}

TEST(DriverKind, ConnectWithAnUnknownProtocolNamesIt) {
    for (const char* protocol : {"", "firebird-3"}) {
        TZConnection connection;
        connection.Protocol = protocol;
        try {
            connection.Connect();
            FAIL() << "connected with protocol " << protocol;
        } catch (const EDatabaseError& error) {
            EXPECT_NE(error.Message().find(std::string("\"") + protocol + "\""), std::string::npos) << error.Message();
        }
        EXPECT_FALSE(connection.Connected());
    }
}

}  // namespace
}  // namespace tunox
