#include "app/connection_settings.h"

#include "app/app_state.h"
#include "app/password_c.h"
#include "database/module_state.h"
#include "database/protocol_setup.h"
#include "util/app_path.h"
#include "util/directories.h"
#include "util/library_probe.h"
#include "util/path_resolution.h"

namespace tunox {

namespace {

constexpr const char* kDB = "DB";

// Password wins over PasswordC; when both are empty nothing is set.
void ApplyPassword(const IniFile& ini, TZConnection& connection) {
    const std::string password = ini.ReadString(kDB, "Password", "");
    if (!password.empty()) {
        connection.Password = password;
        return;
    }
    const std::string scrambled = ini.ReadString(kDB, "PasswordC", "");
    if (!scrambled.empty()) connection.Password = DecodePasswordC(scrambled);
}

void ApplyFileSettings(const IniFile& ini, TZConnection& connection) {
    connection.HostName = ini.ReadString(kDB, "HostName", "");
    connection.Port = ini.ReadInteger(kDB, "Port", 0);
    // The default lies beside the INI file, whose folder is a real one: it
    // is taken as it is, never searched for references the user wrote.
    const std::string database = ini.ValueExists(kDB, "Database") ? ResolvePath(ini.ReadString(kDB, "Database", ""))
                                                                  : DirectoryPathOf(IniFileName) + "Tunox.sq3";
    SourceDatabaseName = database;
    connection.Database = database;
    connection.Catalog.clear();
    connection.User = ini.ReadString(kDB, "User", "");
    ApplyPassword(ini, connection);
    ConnectionStringTemplate.clear();
}

// A leading "!" forces the library; otherwise it is taken only when it can
// be loaded, and the driver's own search applies.
void ApplyLibraryLocation(const IniFile& ini, TZConnection& connection) {
    std::string library = ini.ReadString(kDB, "LibraryLocation", "");
    if (library.empty()) return;
    const bool forced = library.front() == '!';
    if (forced) library.erase(0, 1);
    library = ResolvePath(library);
    if (forced || (FileExists(library) && CanLoadLibrary(library))) connection.LibraryLocation = library;
}

void ApplyServerSettings(const IniFile& ini, TZConnection& connection) {
    connection.HostName = ini.ReadString(kDB, "HostName", "localhost");
    connection.Port = ini.ReadInteger(kDB, "Port", 3306);
    SourceDatabaseName = ini.ReadString(kDB, "Database", "tunox");
    connection.Database = SourceDatabaseName;
    connection.Catalog = connection.Database;
    connection.User = ini.ReadString(kDB, "User", "");
    ApplyPassword(ini, connection);
    ConnectionStringTemplate = ini.ReadString(kDB, "ConnectionString", "");
    ApplyLibraryLocation(ini, connection);
    for (const auto& [name, value] : ini.ReadSectionValues("DB_Properties"))
        connection.Properties.SetValue(name, value);
}

}  // namespace

void ApplyConnectionSettings(const IniFile& ini) {
    TZConnection& connection = *SourceConnection;
    SourceDbType = SetupProtocol(ini.ReadString(kDB, "Protocol", "sqlite"), connection);
    if (SourceDbType == dbtSQLite)
        ApplyFileSettings(ini, connection);
    else
        ApplyServerSettings(ini, connection);
}

}  // namespace tunox
