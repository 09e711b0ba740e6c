/*
 * Finds a DatabaseKind from a protocol text, a kind name or a driver by scanning kDatabaseKinds in
 * order, so the first match wins.
 */
#include "dbaccess/database_kinds.h"

#include "util/text.h"

namespace tunox {

namespace {
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    // An empty part never matches, so the Firebird entry, whose recognising text is empty, is
    // never chosen by protocol.
    return !part.empty() && ContainsText(LowerCaseAscii(text), LowerCaseAscii(part));
}
}  // namespace

const DatabaseKind* DatabaseKindOfProtocol(std::string_view protocol) {
    for (const DatabaseKind& kind : kDatabaseKinds)
        if (ContainsIgnoringCase(protocol, kind.recognisedBy)) return &kind;
    return nullptr;
}

const DatabaseKind* DatabaseKindNamed(std::string_view name) {
    for (const DatabaseKind& kind : kDatabaseKinds)
        if (!kind.name.empty() && SameText(name, kind.name)) return &kind;
    return nullptr;
}

const DatabaseKind& DatabaseKindOfDriver(DriverKind driver) {
    for (const DatabaseKind& kind : kDatabaseKinds)
        if (kind.driver == driver) return kind;
    return kDatabaseKinds.front();  // not reached: every driver has a kind
}

DriverKind DriverKindOfProtocol(std::string_view protocol) {
    // The aliases are tried only when no kind matched. "OleDB" contains no "mssql", so it reaches
    // DriverKind::DbLibrary through the alias "oledb".
    if (const DatabaseKind* kind = DatabaseKindOfProtocol(protocol)) return kind->driver;
    for (const DatabaseKind& kind : kDatabaseKinds)
        for (const std::string_view alias : kind.driverAliases)
            if (ContainsIgnoringCase(protocol, alias)) return kind.driver;
    return DriverKind::None;
}

}  // namespace tunox
