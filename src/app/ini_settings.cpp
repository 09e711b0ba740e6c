#include "app/ini_settings.h"

#include <iostream>

#include "app/app_state.h"
#include "database/module_state.h"
#include "database/protocol_setup.h"
#include "util/app_path.h"
#include "util/path_resolution.h"

namespace tunox {

void ReadIniSettings(const CommandLine&) {
    IniFileName = ProgramDirectoryPath() + "Tunox.ini";
    std::cout << "Use INI file: " << IniFileName << std::endl;
    SourceDbType = SetupProtocol("sqlite", *SourceConnection);
    SourceDatabaseName = ResolvePath(DirectoryPathOf(IniFileName) + "Tunox.sq3");
    SourceConnection->Database = SourceDatabaseName;
}

}  // namespace tunox
