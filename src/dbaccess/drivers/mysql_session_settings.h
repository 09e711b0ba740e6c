#pragma once
// The settings of a MySQL/MariaDB session that a reader of whole tables
// relies on, fixed right after the connect, and so after the server's
// init_connect. A server's defaults (SET GLOBAL) or an init_connect for
// the users without SUPER would otherwise decide how many rows a SELECT
// returns, whether the status record is ever committed, and how long the
// server lets a statement or an idle session live: a backup would miss
// rows with success, or fail on limits that are not the program's own
// (its connect and read limits, driver_timeouts.h).

#include <string>
#include <string_view>

namespace tunox {

// The one statement that sets the session up: every SELECT returns all its
// rows, each statement commits itself unless a transaction is begun, and
// neither a statement nor an idle session or transaction is ended by the
// server. `serverVersion` is the text that the server gives for itself
// (mysql_get_server_info); a limit that the server does not have is left
// out, so that such a server is not sent a name it does not know.
std::string MysqlSessionSettings(std::string_view serverVersion);

}  // namespace tunox
