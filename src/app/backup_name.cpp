#include "app/backup_name.h"

#include <ctime>
#include <unistd.h>

#include "app/app_state.h"
#include "database/module_state.h"
#include "util/app_path.h"
#include "util/directories.h"
#include "util/path_resolution.h"
#include "util/text.h"

namespace tunox {

namespace {
std::string DatedName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%y%m%d Backup.sq3", &local);
    return text;
}
}  // namespace

void PrepareBackupFileName(const CommandLine& commandLine) {
    BackupFileName = commandLine.GetOptionValue('b', "backup");
    KeepCount = StrToIntDef(commandLine.GetOptionValue('c', "count"), 0);
    if (BackupFileName.empty()) BackupFileName = "./Backup/" + DatedName();
    BackupFileName = ResolvePath(BackupFileName);
    ForceDirectoryPath(DirectoryOf(BackupFileName));
    if (FileExists(BackupFileName)) unlink(BackupFileName.c_str());
}

}  // namespace tunox
