#pragma once
#include <string_view>

namespace tunox {

enum class DriverKind { None, Sqlite, MySql, PostgreSql, DbLibrary };

// The driver a connection's Protocol selects, letter case ignored:
// "sqlite*" -> SQLite; "mariadb*", "mysql*" -> MySQL/MariaDB;
// "postgresql*" -> PostgreSQL; "OleDB" and anything naming "mssql",
// "freetds" or "sybase" -> DB-Library (FreeTDS); anything else -> None.
DriverKind DriverKindOfProtocol(std::string_view protocol);

}  // namespace tunox
