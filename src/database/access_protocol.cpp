#include "database/access_protocol.h"

#include "util/text.h"

namespace tunox {

std::string Version7ProtocolName(std::string_view protocol) {
    static constexpr struct {
        const char* kind;
        const char* name;
    } names[] = {
        {"sqlite", "sqlite-3"},         {"mariadb", "MariaDB-10"},
        {"mysql", "mysql-5"},           {"postgresql", "postgresql-9"},
        {"OleDB", "FreeTDS_MsSQL>=2005"},
    };
    for (const auto& entry : names)
        if (SameText(protocol, entry.kind)) return entry.name;
    return std::string(protocol);
}

void SetAccessProtocols(TZConnection& source, TZConnection& backup, int majorVersion) {
    if (majorVersion == 7) {
        backup.Protocol = "sqlite-3";
        source.Protocol = Version7ProtocolName(source.Protocol);
    } else {
        backup.Protocol = "sqlite";
    }
}

}  // namespace tunox
