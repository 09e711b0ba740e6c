#include "dbaccess/drivers/postgresql_session_settings.h"

#include <algorithm>

namespace tunox {

namespace {

// `text` as a string literal (standard_conforming_strings is set first).
std::string Literal(std::string_view text) {
    std::string literal = "'";
    for (const char c : text) {
        if (c == '\'') literal += '\'';
        literal += c;
    }
    return literal + "'";
}

// A lock wait gives way one second (half the limit, when shorter) before
// the driver's limit: the server's error then arrives first.
long LockTimeoutMilliseconds(int readTimeoutSeconds) {
    if (readTimeoutSeconds <= 0) return 0;
    const long limit = readTimeoutSeconds * 1000L;
    return limit - std::min(1000L, limit / 2);
}

}  // namespace

std::string PostgresSessionSettings(std::string_view clientEncoding, int readTimeoutSeconds, int serverVersion) {
    std::string sql = "SET standard_conforming_strings = on; ";
    // Dates in the ISO style: read in binary, or parsed from that text.
    sql += "SET DateStyle = 'ISO, MDY'; ";
    if (serverVersion >= 80400) sql += "SET IntervalStyle = 'postgres'; ";
    // Doubles in their shortest exact form, so they survive bit for bit.
    sql += "SET extra_float_digits = 3; ";
    if (serverVersion >= 90000) sql += "SET bytea_output = 'hex'; ";
    // A row-level security policy would leave out, without a word, the rows
    // that it hides from this role: the server refuses such a read instead,
    // and a role that may bypass the policies reads every row.
    if (serverVersion >= 90500) sql += "SET row_security = off; ";
    // The server ends no statement, idle transaction or idle session of a
    // backup: reading a large table takes as long as it takes, and the
    // source waits while the backup file is written. The driver's limits on
    // the server's silence and the lock wait below are the ones that apply.
    sql += "SET statement_timeout = 0; ";
    if (serverVersion >= 90600) sql += "SET idle_in_transaction_session_timeout = 0; ";
    if (serverVersion >= 140000) sql += "SET idle_session_timeout = 0; ";
    if (serverVersion >= 170000) sql += "SET transaction_timeout = 0; ";
    sql += "SET client_encoding = " + Literal(clientEncoding);
    if (serverVersion >= 90300)
        sql += "; SET lock_timeout = " + std::to_string(LockTimeoutMilliseconds(readTimeoutSeconds));
    return sql;
}

}  // namespace tunox
