/*
 * Maps source kinds to versioned protocol names and sets both connections' protocols by the
 * naming's major version.
 */
#include "database/access_protocol.h"

#include "dbaccess/database_kinds.h"

namespace tunox {

std::string Version7ProtocolName(std::string_view protocol) {
    const DatabaseKind* kind = DatabaseKindNamed(protocol);
    return std::string(kind != nullptr ? kind->versionedProtocol : protocol);
}

void SetAccessProtocols(TZConnection& source, TZConnection& backup, int majorVersion) {
    // Any other version leaves the source's protocol untouched.
    if (majorVersion == 7) {
        backup.Protocol = Version7ProtocolName("sqlite");
        source.Protocol = Version7ProtocolName(source.Protocol);
    } else {
        backup.Protocol = "sqlite";
    }
}

}  // namespace tunox
