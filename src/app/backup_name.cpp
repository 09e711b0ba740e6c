#include "app/backup_name.h"

#include <unistd.h>

#include <ctime>

#include "app/app_state.h"
#include "app/source_file_guard.h"
#include "database/module_state.h"
#include "util/app_path.h"
#include "util/directories.h"
#include "util/path_resolution.h"
#include "util/text.h"

namespace tunox {

namespace {

// "yymmdd Backup.sq3" for today's local date.
std::string DatedName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%y%m%d Backup.sq3", &local);
    return text;
}

// The extension of the file-name part, from its last "." on; empty when none.
std::string ExtensionOf(std::string_view path) {
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool EndsWithSeparator(std::string_view path) { return path.ends_with('/') || path.ends_with('\\'); }

// The backup file's name before resolution. The folder test looks at the
// text as given, so a relative text is tested against the working
// directory; the name is resolved afterwards like every other path. An
// existing folder, or a text that ends in a separator (a folder that is yet
// to be made), gets the dated name inside it; any other name ends in
// ".sq3". Empty: the dated name in "Backup" beside the program.
std::string GivenBackupName(const std::string& given) {
    if (given.empty()) return "./Backup/" + DatedName();
    const bool namesFolder = EndsWithSeparator(given);
    const std::string folder = namesFolder ? given : given + "/";
    if (namesFolder || DirectoryExists(folder)) return folder + DatedName();
    if (SameText(ExtensionOf(given), ".sq3")) return given;
    return given + ".sq3";
}

}  // namespace

void PrepareBackupFileName(const CommandLine& commandLine) {
    BackupFileName = commandLine.GetOptionValue('b', "backup");
    KeepCount = StrToIntDef(commandLine.GetOptionValue('c', "count"), 0);
    BackupFileName = ResolvePath(GivenBackupName(BackupFileName));
    ForceDirectoryPath(DirectoryOf(BackupFileName));
}

}  // namespace tunox
