/*
 * Maps a connection's Protocol text, lower-cased, to the driver kind that serves it, by leading
 * name or by a contained alias.
 */
#include "dbaccess/driver_kind.h"

#include "util/text.h"

namespace tunox {

DriverKind DriverKindOfProtocol(std::string_view protocol) {
    const std::string p = LowerCaseAscii(protocol);
    if (StartsWith(p, "sqlite")) return DriverKind::Sqlite;
    if (StartsWith(p, "mariadb") || StartsWith(p, "mysql")) return DriverKind::MySql;
    if (StartsWith(p, "postgresql")) return DriverKind::PostgreSql;
    // These aliases may stand anywhere in the text: "ado_mssql" also reaches DB-Library.
    if (StartsWith(p, "oledb") || ContainsText(p, "mssql") || ContainsText(p, "freetds") || ContainsText(p, "sybase"))
        return DriverKind::DbLibrary;
    return DriverKind::None;
}

}  // namespace tunox
