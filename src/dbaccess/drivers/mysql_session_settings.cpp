#include "dbaccess/drivers/mysql_session_settings.h"

#include <charconv>

#include "util/text.h"

namespace tunox {

namespace {

struct ServerKind {
    bool mariaDb = false;
    long version = 0;  // "major.minor.patch" as one number: 10.3.0 → 100300; 0 when unreadable
};

// MariaDB names itself in its version text; older client libraries show
// it behind the "5.5.5-" that the server sends to old clients.
ServerKind KindOf(std::string_view text) {
    ServerKind kind;
    kind.mariaDb = LowerCaseAscii(text).find("mariadb") != std::string::npos;
    constexpr std::string_view kMariaDbPrefix = "5.5.5-";
    if (kind.mariaDb && text.starts_with(kMariaDbPrefix)) text.remove_prefix(kMariaDbPrefix.size());
    long parts[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return kind;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc() || parts[i] < 0 || parts[i] > 99) return kind;
        at = next;
    }
    kind.version = parts[0] * 10000 + parts[1] * 100 + parts[2];
    return kind;
}

}  // namespace

std::string MysqlSessionSettings(std::string_view serverVersion) {
    const ServerKind server = KindOf(serverVersion);
    // Autocommit first: it also ends a transaction that init_connect left
    // open. Without it the status record is never committed, and the
    // snapshot cannot set its isolation level inside an open transaction.
    std::string sql = "SET SESSION autocommit = 1";
    // Not DEFAULT: for a session that is the server's global value, which
    // may itself be the limit. This is the largest value, the server's own
    // default: no limit.
    sql += ", sql_select_limit = 18446744073709551615";
    // The server has no "never" for an idle session: its largest value (a year).
    sql += ", wait_timeout = 31536000";
    if (server.mariaDb) {
        if (server.version >= 100100) sql += ", max_statement_time = 0";
        // The snapshot is a read-only transaction that stays idle while the
        // backup file is written.
        if (server.version >= 100300)
            sql +=
                ", idle_transaction_timeout = 0, idle_readonly_transaction_timeout = 0, "
                "idle_write_transaction_timeout = 0";
    } else if (server.version >= 50708) {
        sql += ", max_execution_time = 0";
    }
    return sql;
}

}  // namespace tunox
