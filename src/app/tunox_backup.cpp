#include "app/tunox_backup.h"

#include <iostream>
#include <optional>

#include "app/app_state.h"
#include "app/backup_file_lock.h"
#include "app/backup_name.h"
#include "app/backup_rotation.h"
#include "app/ended_run_leftovers.h"
#include "app/exception_report.h"
#include "app/help_text.h"
#include "app/ini_settings.h"
#include "app/sqlite_copy.h"
#include "database/backup/backup_engine.h"
#include "database/module_state.h"
#include "util/exception.h"
#include "util/interruption.h"
#include "util/message_text.h"

namespace tunox {

std::string IniFileName;
std::int32_t KeepCount = 0;

TTunoxBackup::TTunoxBackup(std::vector<std::string> arguments) : commandLine_(std::move(arguments)) {}

namespace {
// A message of a server or client library never shows the source's password.
std::string ReportableMessage(const std::string& message) {
    return SourceConnection ? RedactSecret(message, SourceConnection->Password) : message;
}

// The report as the lines that the status record keeps.
TStringList ReportLines(const std::string& report) {
    TStringList lines;
    std::size_t start = 0;
    for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
        lines.Add(report.substr(start, end - start));
    lines.Add(report.substr(start));
    return lines;
}

// Takes the lock of BackupFileName into `lock`; false, once the reason is
// printed, when the run must stop.
bool TakeBackupFileLock(std::optional<BackupFileLock>& lock) {
    lock.emplace(BackupFileName);
    if (lock->HeldByAnotherRun()) {
        std::cout << "Error: The backup file \"" << BackupFileName
                  << "\" is being written by another run of TunoxBackup; this run stops." << std::endl;
        return false;
    }
    if (!lock->Unusable().empty()) {
        // Without its lock a run must not write: another run could write
        // the same file at the same time.
        std::cout << "Error: The backup file \"" << BackupFileName << "\" cannot be locked: " << lock->Unusable()
                  << "; this run stops." << std::endl;
        return false;
    }
    return true;
}

}  // namespace

ExitStatus TTunoxBackup::Run() {
    std::string report;
    try {
        return DoRun();
    } catch (const Exception& e) {
        // An interruption surfaces as whatever the interrupted call raised;
        // the report names the interruption itself.
        const std::string message = Interrupted() ? InterruptionReason() : ReportableMessage(e.Message());
        report = ExceptionReportText(e.Address(), e.ClassName(), &message);
    } catch (const std::exception& e) {
        const std::string message = Interrupted() ? InterruptionReason() : ReportableMessage(e.what());
        report = ExceptionReportText(0, "Exception", &message);
    }
    // Reported first, so that a failure to record it cannot hide it.
    std::cout << report << std::endl;
    if (progress_.backupNamed) {
        // What failed came after the backup was complete and named (the
        // "finished" record, the disconnect): the backup stands.
        std::cout << "The backup file \"" << BackupFileName << "\" is complete." << std::endl;
        return ExitSuccess;
    }
    RecordBackupFailure(progress_, ReportLines(report));
    return ExitFailure;
}

ExitStatus TTunoxBackup::DoRun() {
    const std::string optionError = commandLine_.CheckOptions("hbivc?", {"help", "backup", "ini", "verbose", "count"});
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
    // Held until the backup is complete or given up, so that a second run
    // for the same file neither replaces nor rewrites it meanwhile. An
    // older file of the backup's name stays until a complete backup
    // replaces it.
    std::optional<BackupFileLock> lock;
    if (!TakeBackupFileLock(lock)) return ExitFailure;
    if (lock->Held()) RemoveLeftoversOfEndedRuns(BackupFileName);
    if (KeepCount > 0) DeleteOldBackups();
    // The rotation may have made the room that the lock file lacked; the
    // backup can then be written, and not without its lock.
    if (lock->NoRoomForLockFile() && !TakeBackupFileLock(lock)) return ExitFailure;
    std::cout << "AutoBackup: " << BackupFileName << std::endl;

    const bool completed = SourceDbType == dbtSQLite ? CopySQLiteDatabase() : CreateBackup(progress_);
    std::cout << "AutoBackup finish." << std::endl;
    return completed ? ExitSuccess : ExitFailure;
}

}  // namespace tunox
