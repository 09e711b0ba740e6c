// Tunox Backup: backs up the database of the Tunox parts-inventory
// application into an SQLite file. Runs unattended; reports on standard
// output; the exit status tells whether a complete backup was made.

#include <string>
#include <vector>

#include "app/tunox_backup.h"
#include "database/module_state.h"
#include "util/app_path.h"
#include "util/interruption.h"

int main(int argc, char** argv) {
    tunox::DatabaseModule databaseModule;
    tunox::TTunoxBackup application(std::vector<std::string>(argv + 1, argv + argc));
    tunox::AppExeName = tunox::ReadExecutablePath();
    tunox::InstallInterruptionHandlers();
    return application.Run();
}
