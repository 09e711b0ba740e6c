#pragma once
// A connection to one database through a client library loaded at run time.
// Created disconnected; the settings are plain members, read when Connect
// runs. Not thread-safe.

#include <memory>
#include <string>
#include <vector>

#include "dbaccess/field_type.h"
#include "util/string_list.h"

namespace tunox {

class DriverConnection;
class TZQuery;

class TZConnection {
public:
    TZConnection();
    ~TZConnection();
    TZConnection(const TZConnection&) = delete;
    TZConnection& operator=(const TZConnection&) = delete;

    // Selects the driver: "sqlite", "sqlite-3", "mariadb", "MariaDB-10",
    // "mysql", "mysql-5", "postgresql", "postgresql-9", "OleDB",
    // "FreeTDS_MsSQL>=2005" (letter case ignored).
    std::string Protocol;
    // The protocol text that the settings named, as written; a failure to
    // find a driver names it when Protocol was left empty.
    std::string NamedProtocol;
    std::string HostName;
    int Port = 0;
    std::string Database;
    std::string Catalog;
    std::string User;
    std::string Password;
    // The client library file to load; empty: the driver's default names.
    std::string LibraryLocation;
    // The character set asked of the client library.
    std::string ClientCodepage;
    TZControlsCodePage ControlsCodePage = cCP_UTF8;
    // Driver options as "name=value" entries, in order.
    TStringList Properties;

    // Loads the client library and opens the connection. Throws
    // EDatabaseError with the client library's own message on failure.
    void Connect();
    // Closes the connection, and first every open result of its queries;
    // does nothing when not connected.
    void Disconnect();
    [[nodiscard]] bool Connected() const noexcept { return driver_ != nullptr; }

    // The version text that the server announced (empty when the driver
    // does not tell it); throws when not connected.
    [[nodiscard]] std::string ServerVersion();

private:
    // The open driver connection, for the query code alone; throws when not
    // connected.
    friend class TZQuery;
    DriverConnection& Driver();
    // The queries bound to this connection: they are closed before the
    // driver connection goes, and unbound when this connection is freed.
    void Attach(TZQuery* query);
    void Detach(TZQuery* query);

    std::unique_ptr<DriverConnection> driver_;
    std::vector<TZQuery*> queries_;
};

}  // namespace tunox
