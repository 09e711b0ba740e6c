#include "database/connection_preparation.h"

#include "database/module_state.h"
#include "dbaccess/database_kinds.h"
#include "util/library_probe.h"
#include "util/text.h"

namespace tunox {

namespace {

std::string FilledConnectionString(const TZConnection& c) {
    std::string text = ConnectionStringTemplate;
    // In this order, each on the result of the one before.
    text = ReplaceAll(text, "%HOST%", c.HostName);
    text = ReplaceAll(text, "%PORT%", std::to_string(c.Port));
    text = ReplaceAll(text, "%DB%", c.Database);
    text = ReplaceAll(text, "%USER%", c.User);
    text = ReplaceAll(text, "%PWD%", c.Password);
    return text;
}

// The newest numbered MySQL or MariaDB client library that loads; at equal
// numbers the MySQL name is tried first.
std::string FirstLoadableMysqlLibrary(const LibraryProbe& canLoad) {
    for (int version = 30; version >= 15; --version) {
        for (const char* base : {"libmysqlclient.so.", "libmariadbclient.so."}) {
            const std::string name = base + std::to_string(version);
            if (canLoad(name)) return name;
        }
    }
    return {};
}

// Whether the protocol name begins with the name of a database kind that
// `driver` reaches ("sqlite"; "mariadb" or "mysql").
bool BeginsWithKindOf(std::string_view protocol, DriverKind driver) {
    for (const DatabaseKind& kind : kDatabaseKinds)
        if (kind.driver == driver && StartsWith(protocol, LowerCaseAscii(kind.name))) return true;
    return false;
}

}  // namespace

void PrepareConnection(TZConnection& connection) { PrepareConnection(connection, CanLoadLibrary); }

void PrepareConnection(TZConnection& connection, const LibraryProbe& canLoad) {
    const std::string protocol = LowerCaseAscii(connection.Protocol);
    if (connection.LibraryLocation.empty()) {
        // A protocol named "OleDB" takes its Database from the INI's
        // connection-string template. A backup run names its SQL Server
        // source "FreeTDS_MsSQL>=2005" (access_protocol.h), which keeps the
        // INI's Database.
        if (StartsWith(protocol, "oledb")) connection.Database = FilledConnectionString(connection);
        if (BeginsWithKindOf(protocol, DriverKind::Sqlite)) {
            const std::string library(DatabaseKindOfDriver(DriverKind::Sqlite).defaultLibraries.front());
            if (canLoad(library)) connection.LibraryLocation = library;
        } else if (BeginsWithKindOf(protocol, DriverKind::MySql)) {
            // The numbered names of older installations first; when none
            // loads, the driver's own search (database_kinds.h) applies.
            connection.LibraryLocation = FirstLoadableMysqlLibrary(canLoad);
        }
    }
    if (BeginsWithKindOf(protocol, DriverKind::Sqlite) && Trim(connection.HostName).empty())
        connection.HostName = "localhost";
}

}  // namespace tunox
