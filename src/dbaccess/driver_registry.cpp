/*
 * Opens the driver connection that a connection's Protocol selects, with one open function per
 * driver kind, and raises a database error naming the protocol when no driver matches. Signal
 * dispositions in force before the open are kept through it.
 */
#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/driver.h"
#include "dbaccess/driver_kind.h"
#include "dbaccess/drivers/freetds_driver.h"
#include "dbaccess/drivers/mysql_driver.h"
#include "dbaccess/drivers/postgresql_driver.h"
#include "dbaccess/drivers/sqlite_driver.h"
#include "util/interruption.h"

namespace tunox {

std::unique_ptr<DriverConnection> OpenDriverConnection(const TZConnection& connection) {
    // A client library may change signal dispositions when it loads,
    // initialises or connects; the program's own handlers must stay.
    const SignalDispositionsKept signalHandlers;
    switch (DriverKindOfProtocol(connection.Protocol)) {
        case DriverKind::Sqlite:
            return OpenSqliteConnection(connection);
        case DriverKind::PostgreSql:
            return OpenPostgresConnection(connection);
        case DriverKind::MySql:
            return OpenMysqlConnection(connection);
        case DriverKind::DbLibrary:
            return OpenFreeTdsConnection(connection);
        case DriverKind::None:
            break;
    }
    // With an empty Protocol the message shows NamedProtocol instead, so it does not read as a
    // pair of empty quotes.
    const std::string& named = connection.Protocol.empty() ? connection.NamedProtocol : connection.Protocol;
    throw EDatabaseError("No database driver for protocol \"" + named + "\"");
}

}  // namespace tunox
