#pragma once
// What the program knows of each kind of database, in one place: the names
// that select it, its type code, the driver that reaches it, the protocol
// name under which a backup run connects it, its client code page and the
// client libraries tried for it. The protocol set-up, the versioned
// protocol names, the connection preparation and the driver registry all
// read this table; none keeps a list of its own.

#include <array>
#include <span>
#include <string_view>

#include "dbaccess/db_type.h"
#include "dbaccess/driver_kind.h"

namespace tunox {

struct DatabaseKind {
    // The kind's own name, as a connection's Protocol holds it after the
    // protocol set-up ("sqlite", ..., "OleDB"); empty for a kind that no
    // protocol selects (Firebird: a dialect of the schema builder only).
    std::string_view name;
    // A protocol text that contains this (letter case ignored) names the kind.
    std::string_view recognisedBy;
    // Further texts that select the kind's driver (not the kind itself).
    std::span<const std::string_view> driverAliases;
    TDbType type;
    DriverKind driver;
    // The name under which a backup run connects a source of this kind.
    std::string_view versionedProtocol;
    // The client code page that the protocol set-up gives the connection.
    std::string_view clientCodepage;
    // The driver's own search when no client library is configured, in order.
    std::span<const std::string_view> defaultLibraries;
};

namespace database_kind_lists {
inline constexpr std::string_view kDbLibraryAliases[] = {"oledb", "freetds", "sybase"};
inline constexpr std::string_view kSqliteLibraries[] = {"libsqlite3.so.0"};
inline constexpr std::string_view kMysqlLibraries[] = {"libmariadb.so.3", "libmysqlclient.so.21",
                                                       "libmysqlclient.so.20", "libmysqlclient.so.18"};
inline constexpr std::string_view kPostgresLibraries[] = {"libpq.so.5"};
inline constexpr std::string_view kDbLibraryLibraries[] = {"libsybdb.so.5"};
}  // namespace database_kind_lists

// In the order in which a protocol text is matched against them, which is
// also the order of the module's protocol and code-page lists.
inline constexpr std::array<DatabaseKind, 6> kDatabaseKinds = {{
    {"sqlite", "sqlite", {}, dbtSQLite, DriverKind::Sqlite, "sqlite-3", "UTF-8", database_kind_lists::kSqliteLibraries},
    {"mariadb", "mariadb", {}, dbtMySQL, DriverKind::MySql, "MariaDB-10", "utf8", database_kind_lists::kMysqlLibraries},
    {"mysql", "mysql", {}, dbtMySQL, DriverKind::MySql, "mysql-5", "utf8", database_kind_lists::kMysqlLibraries},
    {"", "", {}, dbtFirebird, DriverKind::None, "", "UTF8", {}},
    {"postgresql",
     "postgresql",
     {},
     dbtPostgreSQL,
     DriverKind::PostgreSql,
     "postgresql-9",
     "UTF8",
     database_kind_lists::kPostgresLibraries},
    {"OleDB", "mssql", database_kind_lists::kDbLibraryAliases, dbtMsSQL, DriverKind::DbLibrary, "FreeTDS_MsSQL>=2005",
     "UTF-8", database_kind_lists::kDbLibraryLibraries},
}};

// The kind that `protocol` names: the first whose recognising text it
// contains, letter case ignored; null when none.
const DatabaseKind* DatabaseKindOfProtocol(std::string_view protocol);

// The kind whose own name is `name`, letter case ignored; null when none.
const DatabaseKind* DatabaseKindNamed(std::string_view name);

// The first kind reached through `driver` (every entry of a driver shares
// its client libraries).
const DatabaseKind& DatabaseKindOfDriver(DriverKind driver);

}  // namespace tunox
