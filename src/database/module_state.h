#pragma once
// The database module's state: the two connections with their queries, the
// settings handed over by the application, the protocol lists and the table
// catalogue. It lives for the whole run; DatabaseModule creates it at start
// and releases it at the end, disconnecting both connections.

#include <memory>
#include <string>

#include "database/db_types.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "util/string_list.h"

namespace tunox {

extern std::unique_ptr<TZConnection> SourceConnection;
extern std::unique_ptr<TZConnection> BackupConnection;
extern std::unique_ptr<TZQuery> SourceQuery;  // bound to SourceConnection
extern std::unique_ptr<TZQuery> BackupQuery;  // bound to BackupConnection
extern TDbType SourceDbType;
extern bool Verbose;
extern std::string BackupFileName;
extern bool HasMp3Table;
extern std::string SourceDatabaseName;
extern std::string ConnectionStringTemplate;
extern std::unique_ptr<TStringList> TableList;
extern std::unique_ptr<TStringList> ProtocolList;
extern std::unique_ptr<TStringList> DbTypeNames;
extern std::unique_ptr<TStringList> ClientCodepageList;

// Fills TableList with the 32 catalogue names unless it exists already.
void InitTableList();

// Start-up and shut-down of the module, in the order the program relies on.
class DatabaseModule {
public:
    DatabaseModule();   // connections, queries, protocol lists, table catalogue
    ~DatabaseModule();  // lists, queries, then the connections, disconnected
    DatabaseModule(const DatabaseModule&) = delete;
    DatabaseModule& operator=(const DatabaseModule&) = delete;
};

}  // namespace tunox
