#pragma once
// How the driver reaches a MySQL/MariaDB server: the connection's settings
// read once (address, login, character set, limits, TLS), so that the same
// login opens the program's connection and, when a statement must be
// cancelled, a second one that sends KILL QUERY.

#include <mysql.h>

#include <array>
#include <string>

#include "dbaccess/drivers/mysql_api.h"

namespace tunox {

class TZConnection;

struct MysqlLogin {
    explicit MysqlLogin(const TZConnection& settings);

    std::string host, user, password, database, charset;
    unsigned int port = 0;
    // 0: no limit.
    unsigned int connectTimeout = 0, readTimeout = 0, writeTimeout = 0;
    std::array<std::string, 5> ssl;  // key, cert, ca, capath, cipher
    // Any of them given: the connection uses TLS with a verified server
    // certificate, or fails before the login is sent.
    bool useSsl = false;

    // Sets the options on a handle from `api.init` and connects it; false
    // when the connect fails (the handle holds the reason). Throws
    // EDatabaseError when TLS is asked for of a library that cannot be
    // made to require it.
    bool Connect(const MysqlApi& api, MYSQL* mysql, bool withDatabase) const;

private:
    void RequireTls(const MysqlApi& api, MYSQL* mysql) const;
};

// Asks the server, over a connection of its own that closes again, to end
// the statement that connection `threadId` runs, leaving that connection
// open. False when the request could not be made.
bool KillQuery(const MysqlApi& api, const MysqlLogin& login, unsigned long threadId);

}  // namespace tunox
