#pragma once
// The settings of a PostgreSQL session that the driver relies on, fixed
// right after the connect. A database's, role's or server's defaults
// (ALTER DATABASE ... SET datestyle = 'German') and the options of a
// connection's properties would otherwise decide how the server writes
// dates, numbers, bytes and texts, and with them what a backup stores;
// whether a read returns every row (row_security); and when the server
// ends a statement or the session (statement_timeout, the idle timeouts).

#include <string>
#include <string_view>

namespace tunox {

// The statements (one text, for the simple protocol) that set the session
// up: values written in the forms the driver reads, texts in
// `clientEncoding`, a read that a row-level security policy would filter
// refused rather than filtered, no time limit of the server's on
// statements, idle transactions or idle sessions, and a lock wait ended by
// the server before the driver's limit on its silence
// (`readTimeoutSeconds`, 0: none) gives the connection up, so that the
// server's own reason is reported and the connection stays usable. A
// setting that the server (`serverVersion`, as PQserverVersion gives it:
// 90300 for 9.3) does not know yet is left out; such a server has no other
// value for it.
std::string PostgresSessionSettings(std::string_view clientEncoding, int readTimeoutSeconds, int serverVersion);

}  // namespace tunox
