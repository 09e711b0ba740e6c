#pragma once
#include "app/ini_file.h"

namespace tunox {

// Sets up the protocol from [DB] Protocol (SourceDbType) and fills the
// settings of SourceConnection from the sections [DB] and, for a server,
// [DB_Properties]. The default SQLite database lies beside IniFileName.
void ApplyConnectionSettings(const IniFile& ini);

}  // namespace tunox
