#include "database/protocol_setup.h"

#include "database/module_state.h"
#include "util/text.h"

namespace tunox {

void InitProtocolLists() {
    if (ProtocolList) return;
    DbTypeNames = std::make_unique<TStringList>();
    for (const char* name : {"SQLite", "MySQL", "Firebird", "PostgreSQL", "MsSQL", "FreeTDS MsSQL", "Sybase",
                             "Sybase MsSQL"})
        DbTypeNames->Add(name);

    ProtocolList = std::make_unique<TStringList>();
    ProtocolList->AddObject("sqlite", dbtSQLite);
    ProtocolList->AddObject("mariadb", dbtMySQL);
    ProtocolList->AddObject("mysql", dbtMySQL);
    ProtocolList->AddObject("postgresql", dbtPostgreSQL);
    ProtocolList->AddObject("OleDB", dbtMsSQL);

    // Searched by type code, not by name: "UTF8" stands for two codes.
    ClientCodepageList = std::make_unique<TStringList>();
    ClientCodepageList->AddObject("UTF-8", dbtSQLite);
    ClientCodepageList->AddObject("utf8", dbtMySQL);
    ClientCodepageList->AddObject("UTF8", dbtFirebird);
    ClientCodepageList->AddObject("UTF8", dbtPostgreSQL);
    ClientCodepageList->AddObject("UTF-8", dbtMsSQL);

    InitTableList();
}

std::string NormalizeProtocol(std::string_view protocol) {
    const std::string lower = LowerCaseAscii(protocol);
    static constexpr std::pair<const char*, const char*> kKinds[] = {
        {"sqlite", "sqlite"}, {"mariadb", "mariadb"}, {"mysql", "mysql"}, {"postgresql", "postgresql"},
        {"mssql", "OleDB"}};
    for (const auto& [part, kind] : kKinds)
        if (ContainsText(lower, part)) return kind;
    return std::string(protocol);
}

TDbType SetupProtocol(std::string_view protocol, TZConnection& conn) {
    InitProtocolLists();
    const std::string kind = NormalizeProtocol(protocol);
    conn.Disconnect();
    const int index = ProtocolList->IndexOf(kind);
    if (index < 0) {
        // No known kind: the connection keeps its (empty) protocol, and the
        // server backup then says that it cannot connect.
        return dbtUnknown;
    }
    conn.Protocol = (*ProtocolList)[index];
    const auto type = static_cast<TDbType>(ProtocolList->Object(index));
    for (int i = 0; i < ClientCodepageList->Count(); ++i) {
        if (ClientCodepageList->Object(i) == type) {
            conn.ClientCodepage = (*ClientCodepageList)[i];
            break;
        }
    }
    return type;
}

}  // namespace tunox
