#include "app/tunox_backup.h"

#include <iostream>

#include "app/app_state.h"
#include "app/backup_name.h"
#include "app/backup_rotation.h"
#include "app/exception_report.h"
#include "app/help_text.h"
#include "app/ini_settings.h"
#include "app/sqlite_copy.h"
#include "database/backup_engine.h"
#include "database/module_state.h"
#include "util/exception.h"
#include "util/secret_redaction.h"

namespace tunox {

std::string IniFileName;
std::int32_t KeepCount = 0;

TTunoxBackup::TTunoxBackup(std::vector<std::string> arguments) : commandLine_(std::move(arguments)) {}

namespace {
// A message of a server or client library never shows the source's password.
std::string ReportableMessage(const std::string& message) {
    return SourceConnection ? RedactSecret(message, SourceConnection->Password) : message;
}
}  // namespace

ExitStatus TTunoxBackup::Run() {
    try {
        return DoRun();
    } catch (const Exception& e) {
        const std::string message = ReportableMessage(e.Message());
        std::cout << ExceptionReportText(e.Address(), e.ClassName(), &message) << std::endl;
    } catch (const std::exception& e) {
        const std::string message = ReportableMessage(e.what());
        std::cout << ExceptionReportText(0, "Exception", &message) << std::endl;
    }
    return ExitFailure;
}

ExitStatus TTunoxBackup::DoRun() {
    const std::string optionError =
        commandLine_.CheckOptions("hbivc?", {"help", "backup", "ini", "verbose", "count"});
    if (!optionError.empty()) {
        // Reported without being raised, hence the address of zeros.
        std::cout << ExceptionReportText(0, "Exception", &optionError) << std::endl;
        return ExitOptionError;
    }
    if (commandLine_.HasOption('h', "help") || commandLine_.HasOption("?")) {
        WriteHelp(std::cout);
        std::cout.flush();
        return ExitSuccess;
    }
    Verbose = commandLine_.HasOption('v', "verbose");

    ReadIniSettings(commandLine_);
    PrepareBackupFileName(commandLine_);
    if (KeepCount > 0) DeleteOldBackups();
    std::cout << "AutoBackup: " << BackupFileName << std::endl;

    const bool completed = SourceDbType == dbtSQLite ? CopySQLiteDatabase() : CreateBackup();
    std::cout << "AutoBackup finish." << std::endl;
    return completed ? ExitSuccess : ExitFailure;
}

}  // namespace tunox
