/*
 * Maps each Server to the names its protocol goes by, reads the server's address from the
 * environment and opens connections to it. ScratchDatabase creates a uniquely named database
 * through the admin database in its constructor and drops it in its destructor, and its INI file
 * points the program at that database.
 */
#include "support/server_source.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_login.h"

namespace tunox::test {

const char* ServerName(Server server) { return server == Server::MariaDB ? "MariaDB" : "PostgreSQL"; }
const char* IniProtocol(Server server) { return server == Server::MariaDB ? "mariadb" : "postgresql"; }
const char* AccessProtocol(Server server) { return server == Server::MariaDB ? "MariaDB-10" : "postgresql-9"; }
TDbType DbTypeOf(Server server) { return server == Server::MariaDB ? dbtMySQL : dbtPostgreSQL; }

namespace {

// Joins the purpose, the process id, a per-process counter and a number below 1000000 mixed from
// the clock and random_device, so parallel processes and repeated runs get different names; the
// name goes into SQL unquoted.
std::string UniqueName(const std::string& purpose) {
    static std::atomic<int> counter{0};
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return "tunox_" + purpose + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string((static_cast<unsigned>(stamp) ^ random()) % 1000000);
}

}  // namespace

ServerAccess ServerFromEnvironment(Server server) {
    // The DATABASE variable becomes the admin database through which scratch databases are made.
    const ServerLogin login = LoginFromEnvironment(server == Server::MariaDB ? "MYSQL" : "PG");
    return {server, login.host, login.port, login.user, login.password, login.database};
}

std::unique_ptr<TZConnection> ConnectTo(const ServerAccess& access, const std::string& database) {
    // A test connects and disconnects many times; libpq leaves allocations
    // of its start-up behind each time it is unloaded and loaded again. The
    // program loads it once per run, so the test process keeps it loaded.
    if (access.server == Server::PostgreSQL) {
        // Being static, the dlopen runs only once per process, and its handle is not used again.
        [[maybe_unused]] static void* const pinned = dlopen("libpq.so.5", RTLD_NOW | RTLD_NODELETE);
    }
    auto connection = std::make_unique<TZConnection>();
    connection->Protocol = AccessProtocol(access.server);
    connection->HostName = access.host;
    connection->Port = access.port;
    connection->User = access.user;
    connection->Password = access.password;
    connection->Database = database;
    // UTF8 for both servers, the encoding the scratch databases are created with.
    connection->ClientCodepage = "UTF8";
    connection->Connect();
    return connection;
}

ScratchDatabase::ScratchDatabase(const ServerAccess& access, const std::string& purpose)
    : access_(access), name_(UniqueName(purpose)) {
    auto admin = ConnectTo(access_, access_.adminDatabase);
    TZQuery query(admin.get());
    // PostgreSQL only allows an encoding other than the template's when template0 is the template,
    // hence TEMPLATE template0.
    if (access_.server == Server::MariaDB)
        Exec(query, "CREATE DATABASE " + name_ + " CHARACTER SET utf8 COLLATE utf8_unicode_ci");
    else
        Exec(query, "CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0");
}

ScratchDatabase::~ScratchDatabase() {
    try {
        auto admin = ConnectTo(access_, access_.adminDatabase);
        TZQuery query(admin.get());
        if (access_.server == Server::MariaDB)
            Exec(query, "DROP DATABASE IF EXISTS " + name_);
        else
            Exec(query, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
        // A database left behind is named uniquely and harms no other run.
    }
}

// `port` can differ from the server's own, so that the program connects through a proxy.
void ScratchDatabase::WriteIniFile(const std::string& path, int port) const {
    std::ofstream ini(path);
    ini << "[DB]\n"
        << "Protocol=" << IniProtocol(access_.server) << "\n"
        << "HostName=" << access_.host << "\n"
        << "Port=" << port << "\n"
        << "Database=" << name_ << "\n"
        << "User=" << access_.user << "\n"
        << "Password=" << access_.password << "\n";
}

}  // namespace tunox::test
