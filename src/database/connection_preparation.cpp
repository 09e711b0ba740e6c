#include "database/connection_preparation.h"

#include "database/module_state.h"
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

}  // namespace

void PrepareConnection(TZConnection& connection) { PrepareConnection(connection, CanLoadLibrary); }

void PrepareConnection(TZConnection& connection, const LibraryProbe& canLoad) {
    const std::string protocol = LowerCaseAscii(connection.Protocol);
    if (connection.LibraryLocation.empty()) {
        if (StartsWith(protocol, "oledb")) connection.Database = FilledConnectionString(connection);
        if (StartsWith(protocol, "sqlite")) {
            if (canLoad("libsqlite3.so.0")) connection.LibraryLocation = "libsqlite3.so.0";
        } else if (StartsWith(protocol, "mysql") || StartsWith(protocol, "mariadb")) {
            connection.LibraryLocation = FirstLoadableMysqlLibrary(canLoad);
        }
    }
    if (StartsWith(protocol, "sqlite") && Trim(connection.HostName).empty()) connection.HostName = "localhost";
}

}  // namespace tunox
