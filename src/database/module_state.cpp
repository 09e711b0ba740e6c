/*
 * Defines the program-wide connections, queries, settings and lists shared by the backup code, and
 * sets them up and tears them down through DatabaseModule. The constructor makes both connections
 * with UTF-8 settings, builds a query on each and fills the protocol lists. InitTableList fills
 * the catalogue once, when it is first asked for. The destructor frees the lists and the queries,
 * then disconnects and frees the connections the queries were built on. It also resets the plain
 * settings to their start values.
 */
#include "database/module_state.h"

#include "database/protocol_setup.h"

namespace tunox {

std::unique_ptr<TZConnection> SourceConnection;
std::unique_ptr<TZConnection> BackupConnection;
std::unique_ptr<TZQuery> SourceQuery;
std::unique_ptr<TZQuery> BackupQuery;
TDbType SourceDbType = dbtSQLite;
bool Verbose = false;
std::string BackupFileName;
bool HasMp3Table = false;
std::string SourceDatabaseName;
std::string ConnectionStringTemplate;
std::unique_ptr<TStringList> TableList;
std::unique_ptr<TStringList> ProtocolList;
std::unique_ptr<TStringList> DbTypeNames;
std::unique_ptr<TStringList> ClientCodepageList;

void InitTableList() {
    // Returns at once when the list already exists, so a second call keeps its current content,
    // including the mp3 entry that a backup may have deleted.
    if (TableList) return;
    TableList = std::make_unique<TStringList>();
    // Dependants first: the backup walks the list from its end, so param is
    // dropped and copied first and mp3 last.
    for (const char* name :
         {"mp3",         "wissen",    "translate",   "storeteile",      "storeuser",     "bauteilbewegung",
          "bestellproj", "bestellen", "opl",         "historie",        "projekteinzel", "projektbom",
          "kostenpos",   "kosten",    "projektdoku", "projektversion",  "projektpos",    "bauteilkiste",
          "projekt",     "doku",      "bauteiladr",  "bauteilvariante", "bauteil",       "bauteilverwandt",
          "verpackung",  "gehause",   "kiste",       "tree_typ",        "adr",           "foto",
          "recht",       "param"})
        TableList->Add(name);
}

namespace {
std::unique_ptr<TZConnection> NewConnection() {
    auto connection = std::make_unique<TZConnection>();
    connection->ClientCodepage = "UTF8";
    connection->ControlsCodePage = cCP_UTF8;
    // Left empty so that PrepareConnection probes for a client library that loads.
    connection->LibraryLocation.clear();
    return connection;
}
}  // namespace

DatabaseModule::DatabaseModule() {
    SourceConnection = NewConnection();
    BackupConnection = NewConnection();
    SourceQuery = std::make_unique<TZQuery>(SourceConnection.get());
    BackupQuery = std::make_unique<TZQuery>(BackupConnection.get());
    InitProtocolLists();
}

DatabaseModule::~DatabaseModule() {
    TableList.reset();
    DbTypeNames.reset();
    ProtocolList.reset();
    ClientCodepageList.reset();
    SourceQuery.reset();
    BackupQuery.reset();
    if (SourceConnection) SourceConnection->Disconnect();
    SourceConnection.reset();
    if (BackupConnection) BackupConnection->Disconnect();
    BackupConnection.reset();
    BackupFileName.clear();
    SourceDatabaseName.clear();
    ConnectionStringTemplate.clear();
    SourceDbType = dbtSQLite;
    Verbose = false;
    HasMp3Table = false;
}

}  // namespace tunox
