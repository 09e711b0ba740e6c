#include "database/backup_engine.h"

#include <iostream>

#include "database/access_protocol.h"
#include "database/backup_status_record.h"
#include "database/catalogue_queries.h"
#include "database/connection_preparation.h"
#include "database/deferred_indexes.h"
#include "database/incomplete_backup_guard.h"
#include "database/module_state.h"
#include "database/schema_builder.h"
#include "database/source_snapshot.h"
#include "database/table_copy.h"
#include "database/table_copy_pipeline.h"
#include "database/version_check.h"
#include "util/exception.h"
#include "util/interruption.h"
#include "util/temporary_backup_file.h"
#include "util/message_text.h"

namespace tunox {

namespace {

void PrintLines(const TStringList& lines) {
    for (const auto& line : lines) std::cout << line.text << '\n';
    std::cout.flush();
}

// Prints a failure after the source is connected and records it there.
void ReportFailure(const TStringList& lines) {
    PrintLines(lines);
    WriteBackupRecord(bsFailed, &lines);
}

void ExecuteOnBackup(const char* statement) {
    BackupQuery->SQL.Clear();
    BackupQuery->SQL.Add(statement);
    BackupQuery->ExecSQL();
}

// A connect failure's message as the one line that its group has room for,
// without the password.
std::string ReportedMessage(const Exception& e) {
    return SingleLine(RedactSecret(e.Message(), SourceConnection->Password));
}

bool ConnectSource() {
    try {
        SourceConnection->Connect();
        return true;
    } catch (const Exception& e) {
        std::cout << "Error: cannot connect to database (SQL-Server)!\n"
                  << CheckConnectionLine << "\n"
                  << " " << SourceConnection->Protocol << ":" << SourceConnection->HostName << ":"
                  << SourceConnection->Port << ":" << SourceConnection->User << "\n"
                  << " " << ReportedMessage(e) << std::endl;
        return false;
    }
}

void ReportBackupFileConnectFailure(const std::string& message) {
    TStringList lines;
    lines.Add("Error: cannot connect to database (SQLite)!");
    lines.Add(CheckConnectionLine);
    lines.Add(" " + message);
    ReportFailure(lines);
}

// Opens the backup connection on the temporary file that becomes the
// backup once it is complete.
bool ConnectBackupFile(const TemporaryBackupFile& file) {
    try {
        BackupConnection->Database = file.Path();
        BackupConnection->Connect();
        // SQLite opens by name: the name must still lead to the file made
        // for this run, not to one that somebody put in its place.
        if (!file.StillOurs()) throw Exception("\"" + file.Path() + "\" was replaced");
        return true;
    } catch (const Exception& e) {
        ReportBackupFileConnectFailure(ReportedMessage(e));
        return false;
    }
}

// Gives the complete backup its name. A failure (the folder gone, the disk
// failing at the flush) is a failed backup.
bool SaveBackupFile(TemporaryBackupFile& file) {
    std::string reason;
    if (file.Commit(&reason)) return true;
    TStringList lines;
    lines.Add("Error: Cannot save the backup file \"" + BackupFileName + "\": " + reason);
    ReportFailure(lines);
    return false;
}

// Opens the one exclusive transaction of the backup file and clears out
// every catalogue table that an earlier content may hold.
void BeginBackupTransaction() {
    ExecuteOnBackup("BEGIN EXCLUSIVE TRANSACTION");
    ExecuteOnBackup("PRAGMA foreign_keys = off");
    ExecuteOnBackup("PRAGMA ignore_check_constraints = 1");
    for (int i = TableList->Count() - 1; i >= 0; --i) {
        BackupQuery->SQL.Clear();
        BackupQuery->SQL.Add("DROP TABLE IF EXISTS `" + (*TableList)[i] + "`");
        BackupQuery->ExecSQL();
    }
}

void DetectMp3Table() {
    HasMp3Table = TableExists(*SourceQuery, "mp3", SourceDbType);
    if (!HasMp3Table) {
        const int index = TableList->IndexOf("mp3");
        if (index >= 0) TableList->Delete(index);
    }
}

// The tables in copy order (the catalogue from its last entry to its
// first), each with its columns in the backup file.
std::vector<TableCopyPlan> PlanTableCopies() {
    std::vector<TableCopyPlan> plan;
    for (int i = TableList->Count() - 1; i >= 0; --i) {
        ThrowIfInterrupted();
        const std::string& table = (*TableList)[i];
        plan.push_back({table, BackupColumns(*BackupQuery, table)});
    }
    return plan;
}

// Copies every table; each table's indexes are made once its rows are in.
void CopyAllTables(DeferredIndexes& indexes) {
    {
        TableCopyPipeline pipeline(PlanTableCopies(), *SourceQuery, SourceDbType);
        for (int i = TableList->Count() - 1; i >= 0; --i) {
            const std::string& table = (*TableList)[i];
            if (Verbose) std::cout << table << std::endl;
            pipeline.WriteNextTable(*BackupQuery, table);
            // Made while the reader goes on with the next table.
            indexes.CreateFor(*BackupQuery, table);
        }
        pipeline.Finish();
    }
    indexes.CreateRemaining(*BackupQuery);
    SourceQuery->Close();
    BackupQuery->Close();
}

void RestoreBackupPragmas() {
    ExecuteOnBackup("PRAGMA ignore_check_constraints = 0");
    ExecuteOnBackup("PRAGMA foreign_keys = on");
}

}  // namespace

bool CreateBackup() {
    if (BackupFileName.empty()) return false;

    SetAccessProtocols(*SourceConnection, *BackupConnection);
    BackupConnection->Catalog.clear();
    BackupConnection->Database = BackupFileName;
    PrepareConnection(*SourceConnection);
    PrepareConnection(*BackupConnection);

    if (!ConnectSource()) return false;

    // The backup is written under a temporary name (readable by its owner
    // alone: it holds the whole database) and renamed when complete; any
    // other way out removes it. The guard closes the backup connection
    // before that, so it is declared after the file.
    TemporaryBackupFile file(BackupFileName, 0600);
    if (!file.Created()) {
        ReportBackupFileConnectFailure(file.CreateError());
        return false;
    }
    IncompleteBackupGuard guard(*BackupConnection, *BackupQuery, file.Path());
    if (!ConnectBackupFile(file)) return false;
    {
        TStringList lines;
        if (!CheckSourceVersion(*SourceQuery, lines)) {
            ReportFailure(lines);
            return false;
        }
    }

    WriteBackupRecord(bsStarted, nullptr);
    // The status record stays outside the snapshot: it must reach the
    // source whatever becomes of the copy.
    BeginSourceSnapshot(*SourceQuery, SourceDbType);

    BeginBackupTransaction();
    DetectMp3Table();
    DeferredIndexes indexes;
    CreateTables(*BackupQuery, dbtSQLite, &indexes);
    CopyAllTables(indexes);

    EndSourceSnapshot(*SourceQuery, SourceDbType);
    ThrowIfInterrupted();
    ExecuteOnBackup("COMMIT TRANSACTION");
    RestoreBackupPragmas();
    BackupConnection->Disconnect();
    ThrowIfInterrupted();
    guard.Keep();
    if (!SaveBackupFile(file)) return false;

    WriteBackupRecord(bsFinished, nullptr);
    SourceConnection->Disconnect();
    return true;
}

void RecordBackupFailure(const TStringList& lines) noexcept {
    if (SourceDbType == dbtSQLite || !SourceConnection || !SourceConnection->Connected()) return;
    try {
        // A snapshot that the failure left open (and, on PostgreSQL, broken)
        // would take the record with it.
        AbandonSourceSnapshot(*SourceQuery, SourceDbType);
        WriteBackupRecord(bsFailed, &lines);
    } catch (...) {
        // The source no longer answers; the failure has been reported.
    }
}

}  // namespace tunox
