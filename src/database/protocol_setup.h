#pragma once
#include <string>
#include <string_view>

#include "database/db_types.h"
#include "dbaccess/connection.h"

namespace tunox {

// Builds DbTypeNames, ProtocolList and ClientCodepageList once, then the
// table catalogue.
void InitProtocolLists();

// Reduces a free protocol text to a known kind name ("sqlite", "mariadb",
// "mysql", "postgresql", "OleDB"), or returns it unchanged.
std::string NormalizeProtocol(std::string_view protocol);

// Disconnects `conn`, sets its Protocol and ClientCodepage for the kind that
// `protocol` names and returns its type code; NamedProtocol keeps the text.
// A text that names no kind leaves the connection's Protocol empty and gives
// dbtUnknown.
TDbType SetupProtocol(std::string_view protocol, TZConnection& conn);

}  // namespace tunox
