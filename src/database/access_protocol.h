#pragma once
// The protocol names under which the access layer selects its drivers for a
// backup. The layer follows the version-7 naming of the database pack: the
// backup file is "sqlite-3" and each source kind gets its versioned name.

#include <string>
#include <string_view>

#include "dbaccess/connection.h"

namespace tunox {

// The major version of the access layer's protocol naming.
inline constexpr int AccessLibraryMajorVersion = 7;

// The version-7 name of a source kind ("sqlite", "mariadb", "mysql",
// "postgresql", "OleDB", letter case ignored); any other text unchanged.
std::string Version7ProtocolName(std::string_view protocol);

// Gives the backup connection its SQLite protocol and the source its
// versioned name, as the given major version of the naming asks.
void SetAccessProtocols(TZConnection& source, TZConnection& backup, int majorVersion = AccessLibraryMajorVersion);

}  // namespace tunox
