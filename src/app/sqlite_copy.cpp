#include "app/sqlite_copy.h"

#include "database/module_state.h"
#include "util/file_copy.h"

namespace tunox {

bool CopySQLiteDatabase() {
    if (SourceConnection->Connected()) SourceConnection->Disconnect();
    return CopyFileTo(SourceConnection->Database, BackupFileName, false);
}

}  // namespace tunox
