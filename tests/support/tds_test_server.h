#pragma once
// The TDS test server (tests/tds/tds_server.py) as a child process: it
// speaks the SQL Server protocol on 127.0.0.1 over an SQLite database, so
// that the Microsoft SQL Server path can be tested through the real
// FreeTDS client library where no SQL Server can run.

#include <sys/types.h>

#include <string>

namespace tunox::test {

// Starts the server in the constructor and stops it in the destructor.
// The constructor returns once the server listens; it throws
// std::runtime_error (a failing test, never a skipped one) when the
// server cannot be started. Not copyable; not thread-safe.
class TdsTestServer {
public:
    // sqlite_file: the database, created when missing. init_sql: an SQL
    // script (SQLite syntax) run on it before the first client; may be
    // empty. Clients must log in as user/password; database is the name
    // the server answers to (an empty login database means this one,
    // unless the server has a default database).
    TdsTestServer(const std::string& sqlite_file, const std::string& user, const std::string& password,
                  const std::string& database, const std::string& init_sql = "");
    // A second database of the server, where a login that names no
    // database goes (SQL Server's default database of the login).
    struct DefaultDatabase {
        std::string name;
        std::string sqlite_file;
    };
    TdsTestServer(const std::string& sqlite_file, const std::string& user, const std::string& password,
                  const std::string& database, const DefaultDatabase& default_database);
    ~TdsTestServer();

    TdsTestServer(const TdsTestServer&) = delete;
    TdsTestServer& operator=(const TdsTestServer&) = delete;

    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    // "host:port", the server name FreeTDS accepts without a config entry.
    std::string ServerName() const;

private:
    void Start(const std::string& sqlite_file, const std::string& user, const std::string& password,
               const std::string& database, const std::string& init_sql, const DefaultDatabase& default_database);
    void Stop() noexcept;

    std::string host_ = "127.0.0.1";
    int port_ = 0;
    pid_t pid_ = -1;
    int stdin_fd_ = -1;  // the server stops when this pipe closes
};

}  // namespace tunox::test
