#include "database/protocol_setup.h"

#include "database/module_state.h"
#include "dbaccess/database_kinds.h"

namespace tunox {

namespace {
bool HasObject(const TStringList& list, std::intptr_t object) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Object(i) == object) return true;
    return false;
}
}  // namespace

void InitProtocolLists() {
    if (ProtocolList) return;
    DbTypeNames = std::make_unique<TStringList>();
    for (const char* name : kDbTypeNames) DbTypeNames->Add(name);

    ProtocolList = std::make_unique<TStringList>();
    ClientCodepageList = std::make_unique<TStringList>();
    for (const DatabaseKind& kind : kDatabaseKinds) {
        if (!kind.name.empty()) ProtocolList->AddObject(std::string(kind.name), kind.type);
        // One code page per type code, searched by code, not by name:
        // "UTF8" stands for two codes.
        if (!HasObject(*ClientCodepageList, kind.type))
            ClientCodepageList->AddObject(std::string(kind.clientCodepage), kind.type);
    }

    InitTableList();
}

std::string NormalizeProtocol(std::string_view protocol) {
    const DatabaseKind* kind = DatabaseKindOfProtocol(protocol);
    return std::string(kind != nullptr ? kind->name : protocol);
}

TDbType SetupProtocol(std::string_view protocol, TZConnection& conn) {
    InitProtocolLists();
    const std::string kind = NormalizeProtocol(protocol);
    conn.Disconnect();
    conn.NamedProtocol = protocol;
    const int index = ProtocolList->IndexOf(kind);
    if (index < 0) {
        // No known kind: the connection keeps its (empty) protocol, and the
        // server backup then says that it cannot connect, naming the text.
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
