/*
 * Reads a server login from the TUNOX_<prefix>_* variables and copies it onto a connection.
 * RequiredEnvironment throws for any variable that is unset or empty, and LoginFromEnvironment
 * marks the process as one that uses a server before it reads anything.
 */
#pragma once
// The test servers that scripts/servers.sh starts, read from the
// environment. A missing variable is a test failure, never a skip.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "dbaccess/connection.h"
#include "support/server_use.h"

namespace tunox::test {

struct ServerLogin {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string database;
};

inline std::string RequiredEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // A variable that is set but empty counts as missing.
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(name +
                                 " is not set: start the servers with scripts/servers.sh start and eval "
                                 "\"$(scripts/servers.sh env)\"");
    return value;
}

// prefix: "PG" or "MYSQL".
inline ServerLogin LoginFromEnvironment(const std::string& prefix) {
    // The mark comes first, so a test that then fails on a missing variable still carries it.
    NoteServerUse();
    ServerLogin login;
    login.host = RequiredEnvironment("TUNOX_" + prefix + "_HOST");
    // std::stoi throws std::invalid_argument or std::out_of_range for a port that is not a usable
    // number.
    login.port = std::stoi(RequiredEnvironment("TUNOX_" + prefix + "_PORT"));
    login.user = RequiredEnvironment("TUNOX_" + prefix + "_USER");
    login.password = RequiredEnvironment("TUNOX_" + prefix + "_PASSWORD");
    login.database = RequiredEnvironment("TUNOX_" + prefix + "_DATABASE");
    return login;
}

// Sets neither a codepage nor a connection; the caller does both.
inline void Configure(TZConnection& connection, const std::string& protocol, const ServerLogin& login) {
    connection.Protocol = protocol;
    connection.HostName = login.host;
    connection.Port = login.port;
    connection.User = login.user;
    connection.Password = login.password;
    connection.Database = login.database;
}

}  // namespace tunox::test
