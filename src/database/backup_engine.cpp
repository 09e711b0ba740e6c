#include "database/backup_engine.h"

#include <iostream>

#include "database/module_state.h"
#include "util/exception.h"

namespace tunox {

bool CreateBackup() {
    if (BackupFileName.empty()) return false;
    try {
        SourceConnection->Connect();
    } catch (const Exception& e) {
        std::cout << "Error: cannot connect to database (SQL-Server)!\n"
                  << " Check the connection with Tunox and use the same INI file for backup.\n"
                  << " " << SourceConnection->Protocol << ":" << SourceConnection->HostName << ":"
                  << SourceConnection->Port << ":" << SourceConnection->User << "\n"
                  << " " << e.Message() << std::endl;
        return false;
    }
    return false;
}

}  // namespace tunox
