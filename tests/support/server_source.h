#pragma once
// Source databases on the test servers that scripts/servers.sh starts: the
// server's address from the environment, a uniquely named scratch database
// per test, and the INI file through which the program reaches it.

#include <memory>
#include <string>

#include "database/db_types.h"
#include "dbaccess/connection.h"

namespace tunox::test {

enum class Server { MariaDB, PostgreSQL };

struct ServerAccess {
    Server server = Server::PostgreSQL;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string adminDatabase;  // an existing database through which scratch databases are made
};

const char* ServerName(Server server);      // for test names: "MariaDB", "PostgreSQL"
const char* IniProtocol(Server server);     // the [DB] Protocol: "mariadb", "postgresql"
const char* AccessProtocol(Server server);  // what the program prints: "MariaDB-10", "postgresql-9"
TDbType DbTypeOf(Server server);

// The server's address from TUNOX_MYSQL_* or TUNOX_PG_* (HOST, PORT, USER,
// PASSWORD, DATABASE), read as server_login.h reads it: a missing variable
// throws std::runtime_error naming it, so that a test without its server fails.
ServerAccess ServerFromEnvironment(Server server);

// A new connection to `database` on the server (connected).
std::unique_ptr<TZConnection> ConnectTo(const ServerAccess& access, const std::string& database);

// A database of its own for one test, named uniquely so that several test
// runs can share a server; dropped again at the end.
class ScratchDatabase {
public:
    ScratchDatabase(const ServerAccess& access, const std::string& purpose);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& Name() const { return name_; }
    const ServerAccess& Access() const { return access_; }
    std::unique_ptr<TZConnection> Connect() const { return ConnectTo(access_, name_); }

    // Writes an INI file whose [DB] section reaches this database (through
    // `port` when given: a proxy in front of the server).
    void WriteIniFile(const std::string& path) const { WriteIniFile(path, access_.port); }
    void WriteIniFile(const std::string& path, int port) const;

private:
    ServerAccess access_;
    std::string name_;
};

}  // namespace tunox::test
